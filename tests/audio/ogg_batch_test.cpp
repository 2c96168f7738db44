// Sounds decoded on worker threads: each file's result is exactly what decoding it alone gives,
// the slots fill in order with the same reports, and nothing decoded outlives its batch.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/ogg_batch.h"
#include "engine/memory/memory.h"
#include "tests/audio/audio_test_support.h"

namespace {

struct Fixture {
  std::string path;
  std::vector<int16_t> pcm;  // empty: not a playable file
  DecodedOgg::Status status;
};

// Files of different lengths and layouts, a missing one, a damaged one and a duplicate.
std::vector<Fixture> writeFixtures() {
  std::vector<Fixture> files;
  for (int i = 0; i < 6; ++i) {
    const int channels = 1 + i % 2;
    std::string path = "batch" + std::to_string(i) + ".ogg";
    writeOgg(path, sineSamples(2000 + 7000 * i, 200.0 + 90 * i, 9000, channels, 22050), channels, 22050);
    files.push_back({path, decodeOgg(path), DecodedOgg::kDecoded});
  }
  FILE* f = std::fopen("junk.ogg", "wb");
  std::fputs("not an ogg stream, only words that go on for a little while", f);
  std::fclose(f);
  files.push_back({"junk.ogg", {}, DecodedOgg::kNotOgg});
  files.push_back({"missing.ogg", {}, DecodedOgg::kNotOpened});
  files.push_back(files[3]);
  return files;
}

std::vector<const char*> pathsOf(const std::vector<Fixture>& files) {
  std::vector<const char*> paths;
  for (const Fixture& f : files) paths.push_back(f.path.c_str());
  return paths;
}

TEST(OggBatchTest, EveryFileDecodesAsAloneWhateverTheNumberOfWorkers) {
  const auto files = writeFixtures();
  const auto paths = pathsOf(files);
  const int liveBefore = memLiveCount();
  for (int workers : {0, 1, 4}) {
    SCOPED_TRACE(workers);
    OggBatch batch;
    batch.start(paths.data(), static_cast<int>(paths.size()), workers);
    for (const Fixture& f : files) {
      DecodedOgg got;
      ASSERT_TRUE(batch.take(f.path.c_str(), got)) << f.path;
      EXPECT_EQ(got.status, f.status) << f.path;
      if (f.status == DecodedOgg::kDecoded) {
        ASSERT_EQ(got.bytes, static_cast<int64_t>(f.pcm.size() * 2)) << f.path;
        EXPECT_EQ(std::memcmp(got.samples, f.pcm.data(), f.pcm.size() * 2), 0) << f.path;
      }
      got.release();
    }
    DecodedOgg none;
    EXPECT_FALSE(batch.take("batch0.ogg", none)) << "each entry is handed over once";
    batch.finish();
    EXPECT_EQ(memLiveCount(), liveBefore);
  }
}

TEST(OggBatchTest, AnUnfinishedBatchGivesEverythingBack) {
  const auto files = writeFixtures();
  const auto paths = pathsOf(files);
  const int liveBefore = memLiveCount();
  for (int taken : {0, 2, 5}) {
    SCOPED_TRACE(taken);
    {
      OggBatch batch;
      batch.start(paths.data(), static_cast<int>(paths.size()), 3);
      for (int i = 0; i < taken; ++i) {
        DecodedOgg got;
        ASSERT_TRUE(batch.take(paths[i], got));
        got.release();
      }
      // Restarting ends the first batch; leaving the scope ends the second.
      batch.start(paths.data(), 3, 2);
    }
    EXPECT_EQ(memLiveCount(), liveBefore);
  }
}

using PredecodedLoadTest = ManualAudioTest;

TEST_F(PredecodedLoadTest, SlotsFillInOrderWithTheSameOutcomesAndSamples) {
  const auto files = writeFixtures();
  const auto paths = pathsOf(files);
  const int liveBefore = memLiveCount();
  audio->predecode(paths.data(), static_cast<int>(paths.size()));
  EXPECT_TRUE(audio->predecoding());
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(audio->loadSound(100 + static_cast<int>(i), paths[i], false, 4),
              files[i].status == DecodedOgg::kDecoded) << paths[i];
  audio->endPredecode();
  EXPECT_FALSE(audio->predecoding());
  // The same files loaded one by one without a batch.
  for (size_t i = 0; i < files.size(); ++i) {
    const int id = 200 + static_cast<int>(i);
    EXPECT_EQ(audio->loadSound(id, paths[i], false, 4), files[i].status == DecodedOgg::kDecoded);
    const VRXSound& batched = *audio->sounds[100 + i];
    const VRXSound& alone = *audio->sounds[id];
    EXPECT_EQ(batched.loaded, alone.loaded) << paths[i];
    EXPECT_EQ(batched.dataBytes, alone.dataBytes) << paths[i];
    EXPECT_EQ(batched.channels, alone.channels) << paths[i];
    EXPECT_EQ(batched.priority, alone.priority) << paths[i];
  }
  // What a loaded slot plays is the decoder's output.
  const Fixture& longest = files[5];
  ASSERT_NE(audio->play(105, 0, 1.0f), 0);
  const auto out = render(static_cast<int>(longest.pcm.size()) * 2 + 100);
  int compared = 0;
  for (size_t f = 0; f < longest.pcm.size() / 2; f += 97, ++compared) {
    const int16_t left = longest.pcm[f * 2];
    // The device plays 44,100 frames a second: every frame of the 22,050 Hz file twice.
    ASSERT_EQ(out[f * 4], atVolume(left, -1800)) << f;
  }
  EXPECT_GT(compared, 100);
  audio->shutdown();
  EXPECT_EQ(memLiveCount(), liveBefore);
}

TEST_F(PredecodedLoadTest, ShutdownEndsABatchThatWasNeverUsed) {
  const auto files = writeFixtures();
  const auto paths = pathsOf(files);
  const int liveBefore = memLiveCount();
  audio->predecode(paths.data(), static_cast<int>(paths.size()));
  audio->shutdown();
  EXPECT_FALSE(audio->predecoding());
  EXPECT_EQ(memLiveCount(), liveBefore);
}

}  // namespace
