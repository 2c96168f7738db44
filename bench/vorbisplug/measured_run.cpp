/*
 * Runs a benchmark program to its end as a child and records what the run cost in a Measure.
 * runMeasured finds the program with programPath, forks and execs it with its output sent to
 * /dev/null, then collects its rusage with wait4. Each successful run appends one wall and one CPU
 * figure and raises the peak memory. best, median and pairedRatio then summarise those vectors.
 * fileBytes reads the files the runs produce.
 */
#include "bench/vorbisplug/measured_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Needs at least one run.
double Measure::best(std::vector<double> runs) { return *std::min_element(runs.begin(), runs.end()); }

// Sorts a copy. With an even count it averages the middle two: {3,1,4,2} sorts to 1,2,3,4 and
// gives (2+3)/2 = 2.5.
double Measure::median(std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  const size_t n = runs.size();
  return n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
}

double Measure::pairedRatio(const std::vector<double>& ours, const std::vector<double>& theirs) {
  std::vector<double> ratios;
  // Pairs runs of the same round by index. Runs beyond the shorter vector are ignored.
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
  return median(ratios);
}

std::string programPath(const std::string& name) {
  // Any slash, as in "./x" or an absolute path, means the name is used as given.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  // Using <= also tries a trailing empty field. For "/usr/bin:" the last candidate is "/name".
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

// Started by fork and an immediate exec (this program runs no other thread), not posix_spawn: a
// child of posix_spawn shares this process's memory until it execs, and the kernel then counts
// this process's resident peak as the child's.
bool runMeasured(const std::vector<std::string>& args, Measure& measure, int expectedStatus) {
  const std::string program = programPath(args[0]);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // O_CLOEXEC closes this descriptor in the executed program. The copies made by dup2 stay open as
  // its stdout and stderr.
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0) return false;
  std::fflush(nullptr);
  // The clock starts before fork, so wall time includes the fork and the exec.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls safe in a forked child until the exec.
    if (dup2(quiet, 1) < 0 || dup2(quiet, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails.
    _exit(127);
  }
  close(quiet);
  if (pid < 0) return false;
  int status = 0;
  rusage usage{};
  // wait4 reports the resource use of this child alone.
  wait4(pid, &status, 0, &usage);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Death by a signal always fails. The exit code is checked only when expectedStatus is not
  // negative.
  if (!WIFEXITED(status) || (expectedStatus >= 0 && WEXITSTATUS(status) != expectedStatus)) {
    std::fprintf(stderr, "bench: %s failed\n", args[0].c_str());
    return false;
  }
  measure.wall.push_back(wall);
  // Converts each timeval from seconds and microseconds into fractional seconds.
  measure.cpu.push_back(usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                        usage.ru_stime.tv_usec / 1e6);
  // The peak kept is the largest seen over all runs of this Measure.
  measure.peakKiB = std::max(measure.peakKiB, usage.ru_maxrss);
  return true;
}

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file. A file that cannot be opened gives an empty vector.
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
