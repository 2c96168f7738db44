// What a link of a chained file costs cdxhost: decode and info of 4,100 links of two samples each
// (16 MB, the reference encoder's file of two stereo samples joined to itself, as `cat` joins
// files: one serial number; and the same links with a serial number each, as joined files from
// different runs have), by CPU time and peak memory of the whole program, with the reference
// decoder's figures beside them. Prints figures; asserts nothing.
//   many_links_bench [rounds] [cdxhost]   rounds of each run (default 5): best and median CPU; the
//                                          cdxhost to measure (default the build's; another one,
//                                          such as a previous build's, for figures side by side)
#include <unistd.h>

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/vorbisplug/measured_run.h"

namespace {

constexpr int kLinks = 4100;

bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Two stereo samples as a WAVE file.
bool writeTinyWave(const std::string& path) {
  std::vector<unsigned char> wav;
  auto put = [&wav](uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) wav.push_back(static_cast<unsigned char>(value >> (8 * b)));
  };
  for (char c : std::string("RIFF")) wav.push_back(static_cast<unsigned char>(c));
  put(36 + 8, 4);
  for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<unsigned char>(c));
  put(16, 4), put(1, 2), put(2, 2), put(44100, 4), put(44100 * 4, 4), put(4, 2), put(16, 2);
  for (char c : std::string("data")) wav.push_back(static_cast<unsigned char>(c));
  put(8, 4), put(1000, 2), put(64536, 2), put(2000, 2), put(63536, 2);
  return writeBytes(path, wav);
}

// The link joined to itself, every copy with the link's own serial number or with one of its own.
std::vector<unsigned char> chainOf(const std::vector<unsigned char>& link, bool serialEach) {
  std::vector<unsigned char> chain;
  for (int copy = 0; copy < kLinks; ++copy) {
    std::vector<unsigned char> bytes = link;
    for (size_t at = 0; serialEach && at + 27 <= bytes.size();) {
      ogg_page page;
      page.header = &bytes[at];
      page.header_len = 27 + bytes[at + 26];
      page.body = page.header + page.header_len;
      page.body_len = 0;
      for (int i = 0; i < bytes[at + 26]; ++i) page.body_len += bytes[at + 27 + static_cast<size_t>(i)];
      const uint32_t serial = 1000u + static_cast<uint32_t>(copy);
      std::memcpy(&bytes[at + 14], &serial, 4);
      ogg_page_checksum_set(&page);
      at += static_cast<size_t>(page.header_len + page.body_len);
    }
    chain.insert(chain.end(), bytes.begin(), bytes.end());
  }
  return chain;
}

void report(const char* what, const Measure& measure) {
  std::printf("  %-40s CPU best %6.3f s, median %6.3f s; peak %7.1f MB\n", what, Measure::best(measure.cpu),
              Measure::median(measure.cpu), measure.peakKiB / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string cdxhost = argc > 2 ? argv[2] : CDXHOST_PATH;
  char dirTemplate[] = "/tmp/many-links-bench-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) return 1;
  const std::string base = dir;
  Measure encode;
  if (!writeTinyWave(base + "/tiny.wav") ||
      !runMeasured({"oggenc", "--quiet", "-o", base + "/tiny.ogg", base + "/tiny.wav"}, encode))
    return 1;
  const std::vector<unsigned char> link = fileBytes(base + "/tiny.ogg");
  const struct {
    const char* name;
    bool serialEach;
  } chains[] = {{"one serial", false}, {"a serial each", true}};
  std::printf("%d links of 2 samples, %zu bytes each (%.1f MB); cdxhost: %s\n", kLinks, link.size(),
              kLinks * link.size() / 1e6, cdxhost.c_str());
  bool ok = true;
  for (const auto& chain : chains) {
    const std::string file = base + "/chain.ogg";
    if (!writeBytes(file, chainOf(link, chain.serialEach))) return 1;
    Measure decode, info, reference;
    for (int round = 0; round < rounds && ok; ++round) {
      ok = runMeasured({cdxhost, "decode", file, base + "/chain.wav"}, decode, -1) &&
           runMeasured({cdxhost, "info", file}, info, -1) &&
           runMeasured({"oggdec", "--quiet", "-o", base + "/reference.wav", file}, reference, -1);
    }
    if (!ok) break;
    std::printf("%s:\n", chain.name);
    report("cdxhost decode", decode);
    report("cdxhost info", info);
    report("reference decoder (oggdec)", reference);
  }
  std::remove((base + "/chain.ogg").c_str());
  std::remove((base + "/chain.wav").c_str());
  std::remove((base + "/reference.wav").c_str());
  std::remove((base + "/tiny.wav").c_str());
  std::remove((base + "/tiny.ogg").c_str());
  rmdir(dir);
  return ok ? 0 : 1;
}
