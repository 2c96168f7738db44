// A chain of 4,000 links of two samples each (16 MB: the reference encoder's file of two samples
// joined to itself): every sample of every link is written, nothing is said, info agrees, and what
// a link costs does not stay after it: the peak memory of decoding 4,000 links is that of decoding
// 1,000, give or take the pages' index. Memory is counted, not time; the time is the benchmark's
// (bench/vorbisplug/many_links_bench.cpp).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/vorbisplug/reference_tools.h"
#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

// Runs the program its arguments name (after the file for its standard error) to its end, then
// reports the peak resident memory it had (KiB) and ends with its exit code. Started by fork and an
// immediate exec (this process runs no other thread), so that the peak is the program's own.
LUMA_CHILD(measurePeakMemory) {
  std::vector<char*> argv;
  for (size_t i = 1; i < child.argCount(); ++i) argv.push_back(const_cast<char*>(child.arg(i).c_str()));
  argv.push_back(nullptr);
  const int errors = open(child.arg(0).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errors < 0) return 126;
  const pid_t pid = fork();
  if (pid == 0) {
    if (dup2(errors, 2) < 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(errors);
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 126;
  child.report(static_cast<long>(usage.ru_maxrss));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}

struct Measured {
  int status = -1;
  long peakKiB = 0;
  std::string said;
};

Measured measured(const std::vector<std::string>& args) {
  std::vector<ChildArg> childArgs{"many-said.txt", CDXHOST_PATH};
  childArgs.insert(childArgs.end(), args.begin(), args.end());
  // Under the address sanitizer freed memory is held back a while to catch late uses: the peak
  // would count that, not what the program keeps.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const Environment environment{"ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=1"};
  Measured result;
  Child run;
  if (run.start(measurePeakMemory, environment, childArgs) && run.receive(result.peakKiB, "cdxhost's peak memory"))
    result.status = run.wait("the end of cdxhost");
  result.said = readFile("many-said.txt");
  return result;
}

TEST(ManyLinks, ALinksCostDoesNotStayAfterIt) {
  writeWav("many-tiny.wav", 44100, 2, makeSine(44100, 2, 2, 440));
  tool({"oggenc", "--quiet", "many-tiny.wav", "-o", "many-tiny.ogg"});
  const std::string link = readFile("many-tiny.ogg"), pcm = oggdecRaw("many-tiny.ogg");
  ASSERT_EQ(pcm.size(), 8u) << "two stereo samples";
  long peakKiB[2] = {};
  for (const int links : {1000, 4000}) {
    SCOPED_TRACE(std::to_string(links) + " links");
    std::string chain, whole;
    for (int i = 0; i < links; ++i) {
      chain += link;
      whole += pcm;
    }
    writeFile("many.ogg", chain);
    const Measured decode = measured({"decode", "many.ogg", "many.wav"});
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.said, "");
    EXPECT_TRUE(readWave("many.wav").data == whole);
    peakKiB[links == 4000] = decode.peakKiB;
    const RunResult info = cdxhost({"info", "many.ogg"});
    EXPECT_EQ(info.err, "");
    EXPECT_NE(info.out.find("samples: " + std::to_string(2 * links) + "\n"), std::string::npos);
    EXPECT_NE(info.out.find("links: " + std::to_string(links) + "\n"), std::string::npos);
  }
  // Each link held 78 KB to the end once: 234 MB more for the 3,000 more links.
  EXPECT_LT(peakKiB[1] - peakKiB[0], 8 * 1024) << peakKiB[0] << " KiB for 1,000 links, " << peakKiB[1] << " for 4,000";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peakKiB[1], 64 * 1024) << "peak memory of 4,000 links";
#endif
}

}  // namespace
