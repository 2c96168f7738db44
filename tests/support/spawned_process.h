// Helper processes of the held-files tests, started by exec (posix_spawn), never by a fork that goes
// on running test code: flock(1), steamctl, the game stand-in. Each runs in a process group of its
// own, so that ending it ends what it started (flock's command); what it writes can be waited for.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace spawned {

class Process {
 public:
  // args[0] is looked up on PATH; extraEnv are NAME=VALUE lines set over this process's.
  Process(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // What extraEnv sets replaces this process's value.
    auto overridden = [&extraEnv](const char* line) {
      for (const std::string& e : extraEnv)
        if (std::strncmp(line, e.c_str(), e.find('=') + 1) == 0) return true;
      return false;
    };
    for (char** e = environ; *e; e++)
      if (!overridden(*e)) envp.push_back(*e);
    for (const std::string& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    output_ = out[0];
    input_ = in[1];
  }
  ~Process() {
    if (input_ >= 0) close(input_);
    end();
    if (output_ >= 0) close(output_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // What it wrote so far (stdout and stderr, in the order written).
  const std::string& text() {
    while (readFor(0) > 0) {
    }
    return text_;
  }
  // Reads until part has been written; false when it was not within the seconds (it ended, or hung).
  bool waitForText(const std::string& part, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (text_.find(part) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || readFor(int(left.count())) < 0) return text_.find(part) != std::string::npos;
    }
    return true;
  }
  // Closes its standard input (the game stand-in ends then).
  void closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  // Its exit status (128 + signal when killed by one); -1 when it did not end within the seconds,
  // and then it is ended.
  int wait(int seconds = 60) {
    if (pid_ < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
      if (readFor(5) < 0) usleep(2000);
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        end();
        return -1;
      }
    }
    kill(-pid_, SIGKILL);  // what it started and left behind
    pid_ = -1;
    text();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  bool running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  void signal(int number) {
    if (pid_ > 0) kill(pid_, number);
  }
  // Ends it and everything of its group.
  void end() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // Reads what comes within ms: 1 when something was read, 0 when nothing came, -1 when nothing
  // more will.
  int readFor(int ms) {
    if (output_ < 0) return -1;
    pollfd ready{output_, POLLIN, 0};
    if (poll(&ready, 1, ms) != 1) return 0;
    char buffer[4096];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) {
      close(output_);
      output_ = -1;
      return -1;
    }
    text_.append(buffer, size_t(n));
    return 1;
  }

  pid_t pid_ = -1;
  int output_ = -1, input_ = -1;
  std::string text_;
};

// flock(1) holding the file until ended; returns once it holds it (null, with a failure, when it
// could not take it).
inline std::unique_ptr<Process> holdLock(const std::string& path) {
  auto holder = std::make_unique<Process>(std::vector<std::string>{"flock", "-x", path, "sh", "-c", "echo held; exec sleep 3600"});
  if (!holder->waitForText("held\n")) {
    ADD_FAILURE() << "flock did not take " << path << ": " << holder->text();
    return nullptr;
  }
  return holder;
}

}  // namespace spawned
