// cdxhost as a user runs it: the plug-in's formats, encoding, decoding, inspection and errors.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/process.h"
#include "tests/vorbisplug/test_support.h"

using namespace codec_test;

namespace {

// Takes the arguments by value so it can put the program path in front of them as the first
// argument without touching the caller's vector.
RunResult cdxhost(std::vector<std::string> args) {
  args.insert(args.begin(), CDXHOST_PATH);
  return run(args);
}

// Drops the first 44 bytes as the header, which assumes the simple RIFF layout with the data chunk
// directly after the fmt chunk; input of 44 bytes or less gives an empty string.
std::string wavData(const std::string& wav) { return wav.size() > 44 ? wav.substr(44) : std::string(); }

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(Cdxhost, ListsTheCodecAndEveryPreset) {
  const RunResult result = cdxhost({"formats"});
  ASSERT_EQ(result.status, 0) << result.err;
  // rfind with a start position of 0 can only match at the front, so this checks that the output
  // begins with the codec line.
  EXPECT_EQ(result.out.rfind("codec: Vorbis (.ogg)\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\n   6* Vorbis 1.0, 44100Hz, stereo, 128kbps (0.4q) VBR\n"), std::string::npos);
  EXPECT_NE(result.out.find("\n  17* Vorbis 1.0, 44100Hz, mono, 75kbps (0.4q) VBR\n"), std::string::npos);
  EXPECT_NE(result.out.find("\n  33  Vorbis 1.0, 22050Hz, stereo, 32kbps (-0.1q) VBR\n"), std::string::npos);
  EXPECT_NE(result.out.find("\n  93  Vorbis 1.0, 8000Hz, mono, 8kbps (-0.1q) VBR\n"), std::string::npos);
  // Counts every row that names a Vorbis stream: after each hit, pos moves one byte on so the next
  // search finds the next row. The 94 rows are presets 0 to 93, which matches the error test where
  // preset 94 does not exist.
  size_t rows = 0;
  for (size_t pos = 0; (pos = result.out.find("Vorbis 1.0,", pos)) != std::string::npos; ++pos) ++rows;
  EXPECT_EQ(rows, 94u);
}

TEST(Cdxhost, EncodesDecodesAndShowsWhatAFileHolds) {
  // The sine is 66150 stereo frames at 44100 Hz, which is 1.5 s; info below must report those same
  // figures.
  writeWav("in.wav", 44100, 2, makeSine(44100, 2, 66150, 440));
  RunResult result = cdxhost({"encode", "in.wav", "out.ogg", "--quality", "0.5", "--comment", "title=Luma",
                              "--comment", "ARTIST=Brook"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The field is given as "title" but listed as "TITLE", so the field name is expected in upper
  // case.
  EXPECT_EQ(run({"vorbiscomment", "-l", "out.ogg"}).out, "TITLE=Luma\nARTIST=Brook\n");

  result = cdxhost({"info", "out.ogg"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("channels: 2\nrate: 44100\nsamples: 66150\nseconds: 1.500\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("comments:\n  TITLE=Luma\n  ARTIST=Brook\n"), std::string::npos) << result.out;

  // oggdec's raw output is the reference the decodes below must match byte for byte: 66150 frames
  // of 2 channels times 2 bytes is 264600 bytes, which is 66150 * 4.
  ASSERT_EQ(run({"oggdec", "--quiet", "-R", "-o", "reference.raw", "out.ogg"}).status, 0);
  const std::string reference = readFile("reference.raw");
  ASSERT_EQ(reference.size(), 66150u * 4);

  struct Case { std::vector<std::string> seek; size_t fromSample; };
  // Each start is given with the sample it should land on: 0.5 s at 44100 Hz is sample 22050, and
  // 66150 is the very end, so that case must write a WAVE file with no samples.
  const Case cases[] = {{{}, 0}, {{"--start", "1000"}, 1000}, {{"--start-time", "0.5"}, 22050},
                        {{"--start", "66150"}, 66150}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fromSample);
    std::vector<std::string> args = {"decode", "out.ogg", "back.wav"};
    args.insert(args.end(), k.seek.begin(), k.seek.end());
    result = cdxhost(args);
    ASSERT_EQ(result.status, 0) << result.err;
    // The reference is cut at fromSample * 4 bytes, one 4-byte stereo frame per sample; for the
    // case at the end, both sides are empty.
    EXPECT_TRUE(wavData(readFile("back.wav")) == reference.substr(k.fromSample * 4));
    const RunResult soxi = run({"soxi", "-s", "back.wav"});
    // soxi reads the sample count from the header, so this also checks the header's sizes; the end
    // case expects "0".
    EXPECT_EQ(soxi.out, std::to_string(66150 - k.fromSample) + "\n") << "a well-formed WAVE header";
  }
}

// info shows what the file says: the format of its header, the quality only as an estimate, and
// every comment it holds, escaped where it would not print as itself.
TEST(Cdxhost, InfoShowsWhatTheFileSays) {
  writeWav("song.wav", 44100, 2, makeNoise(2, 22050, 4));
  // The README's example, as written there.
  ASSERT_EQ(cdxhost({"encode", "song.wav", "song.ogg", "--quality", "0.5", "--comment", "TITLE=Song", "--comment",
                     "ARTIST=Me"}).status, 0);
  RunResult result = cdxhost({"info", "song.ogg"});
  ASSERT_EQ(result.status, 0) << result.err;
  // A nominal rate of 160 kbps is what quality 0.5 is expected to read back as, and the quality is
  // reported as estimated.
  EXPECT_NE(result.out.find("\nformat: Vorbis, 44100 Hz, stereo, nominal bitrate 160 kbps (about quality 0.5, "
                            "estimated from the bitrate)\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("comments:\n  TITLE=Song\n  ARTIST=Me\n"), std::string::npos) << result.out;

  // The lowest quality: the nominal bit rate is what ogginfo reads in the header.
  ASSERT_EQ(cdxhost({"encode", "song.wav", "low.ogg", "--quality", "-0.1", "--comment", "NOTE=tab\there"}).status, 0);
  result = cdxhost({"info", "low.ogg"});
  const std::string ogginfo = run({"ogginfo", "low.ogg"}).out;
  const size_t nominal = ogginfo.find("Nominal bitrate: ");
  ASSERT_NE(nominal, std::string::npos) << ogginfo;
  // "Nominal bitrate: " is 17 characters, so this takes the digits after it up to the first '.',
  // that is, the whole-kbps part of ogginfo's figure.
  const std::string kbps = ogginfo.substr(nominal + 17, ogginfo.find('.', nominal) - nominal - 17);
  EXPECT_NE(result.out.find("format: Vorbis, 44100 Hz, stereo, nominal bitrate " + kbps + " kbps (about quality "),
            std::string::npos) << result.out;
  // The tab in the comment is expected to print as the two characters backslash and t.
  EXPECT_NE(result.out.find("comments:\n  NOTE=tab\\there\n"), std::string::npos) << result.out;

  // A file from elsewhere may hold anything in a comment: it is shown, escaped.
  std::string ogg = readFile("song.ogg");
  const std::vector<OggPage> pages = oggPages(ogg);
  // The second page is expected to carry the comment header, which is why the search for the
  // ARTIST comment happens there.
  ASSERT_GT(pages.size(), 1u);
  std::string page = ogg.substr(pages[1].offset, pages[1].size);
  const size_t artist = page.find("ARTIST=Me");
  ASSERT_NE(artist, std::string::npos);
  // "ARTIST=" is 7 bytes, so the two bytes of "Me" are swapped for two other bytes; the length
  // stays the same, so the page and the comment's length field still agree.
  page.replace(artist + 7, 2, "\xff\x1b");
  // Ogg pages carry a CRC over their bytes, so the edited page needs it set again or readers would
  // reject it.
  setOggChecksum(page);
  writeFile("odd.ogg", ogg.replace(pages[1].offset, pages[1].size, page));
  result = cdxhost({"info", "odd.ogg"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("  ARTIST=\\xff\\x1b\n"), std::string::npos) << result.out;
}

TEST(Cdxhost, PresetsMustFitTheInput) {
  writeWav("mono22.wav", 22050, 1, makeSine(22050, 1, 22050, 300));
  // Preset 40 suits a 22050 Hz mono input; ogginfo confirms that the stream is at 22050 Hz.
  RunResult result = cdxhost({"encode", "mono22.wav", "p.ogg", "--preset", "40"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(run({"ogginfo", "p.ogg"}).out.find("Rate: 22050"), std::string::npos);

  result = cdxhost({"encode", "mono22.wav", "p6.ogg", "--preset", "6"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("preset 6 is 44100 Hz with 2 channel(s)"), std::string::npos) << result.err;
  // A rejected preset must not leave even an empty output file behind.
  EXPECT_FALSE(exists("p6.ogg"));

  // A rate no preset has takes the quality of the presets and the input's rate.
  writeWav("48k.wav", 48000, 2, makeSine(48000, 2, 24000, 300));
  result = cdxhost({"encode", "48k.wav", "48k.ogg", "--quality", "0.2"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(run({"soxi", "-r", "48k.ogg"}).out, "48000\n");
}

TEST(Cdxhost, BadArgumentsAndFilesGetClearErrors) {
  writeWav("ok.wav", 8000, 1, makeSine(8000, 1, 800, 300));
  writeFile("text.txt", "not a sound\n");
  writeFile("keep.ogg", "keep me");
  std::string eightBit = readFile("ok.wav");
  // The byte at offset 34 is the low byte of the bits-per-sample field; the file stays whole, but
  // it now claims 8-bit samples.
  eightBit[34] = 8;  // bits per sample
  writeFile("eight-bit.wav", eightBit);
  // 600 samples over 6 channels make 100 frames; the channel count is what encode rejects.
  writeWav("six.wav", 8000, 6, std::vector<int16_t>(600));
  // ok.wav's data chunk says 800 mono 16-bit samples, which is 1600 bytes, but only 1000 bytes of
  // data are kept, so the expected message gives both numbers.
  writeFile("cut.wav", readFile("ok.wav").substr(0, 44 + 1000));
  ASSERT_EQ(cdxhost({"encode", "ok.wav", "ok.ogg"}).status, 0);

  struct Case { std::vector<std::string> args; int status; const char* message; };
  // Status 2 is expected for wrong arguments and status 1 for failures with files, plug-ins or
  // seeking.
  const Case cases[] = {
      {{}, 2, "usage:"},
      {{"transcode", "a", "b"}, 2, "unknown command transcode"},
      {{"encode", "ok.wav"}, 2, "encode takes 2 file name(s)"},
      {{"encode", "ok.wav", "x.ogg", "--quality", "2"}, 2, "--quality needs a number from -0.1 to 1.0"},
      {{"encode", "ok.wav", "x.ogg", "--quality", "0.45"}, 2, "quality 0.45 is not offered"},
      {{"encode", "ok.wav", "x.ogg", "--quality", "0.05"}, 2, "quality 0.05 is not offered"},
      {{"encode", "ok.wav", "x.ogg", "--quality"}, 2, "--quality needs"},
      {{"encode", "ok.wav", "x.ogg", "--preset", "94"}, 2, "there is no preset 94"},
      {{"encode", "ok.wav", "x.ogg", "--preset", "-1"}, 2, "--preset needs a preset number"},
      {{"encode", "ok.wav", "x.ogg", "--preset", "6", "--quality", "0.4"}, 2, "either --quality or --preset"},
      {{"encode", "ok.wav", "x.ogg", "--start", "5"}, 2, "unknown option --start for encode"},
      {{"encode", "ok.wav", "x.ogg", "--comment", "remark"}, 2, "--comment needs a FIELD=value text"},
      {{"encode", "ok.wav", "x.ogg", "--comment", "=value"}, 2, "--comment needs a FIELD=value text"},
      {{"encode", "ok.wav", "x.ogg", "--comment"}, 2, "--comment needs a FIELD=value text"},
      {{"encode", "ok.wav", "x.ogg", "--comment", "TITLE=\xff\xfe"}, 2, "--comment needs a FIELD=value text in UTF-8"},
      {{"encode", "ok.wav", "x.ogg", "--comment", "TITLE=\xc0\xaf"}, 2, "--comment needs a FIELD=value text in UTF-8"},
      {{"encode", "ok.wav", "x.ogg", "--comment", "TITLE=two\nlines"}, 2, "in UTF-8 on one line"},
      {{"encode", "cut.wav", "x.ogg"}, 1, "cut.wav: the data chunk holds 1600 bytes, but only 1000 are in the file"},
      {{"encode", "missing.wav", "x.ogg"}, 1, "missing.wav: No such file or directory"},
      {{"encode", "text.txt", "x.ogg"}, 1, "text.txt: not a RIFF WAVE file"},
      {{"encode", "eight-bit.wav", "x.ogg"}, 1, "only 16-bit PCM"},
      {{"encode", "six.wav", "x.ogg"}, 1, "cannot encode 8000 Hz with 6 channels"},
      {{"encode", "ok.wav", "no-folder/x.ogg"}, 1, "no-folder/x.ogg: cannot create the file"},
      {{"decode", "ok.ogg", "x.wav", "--start", "-3"}, 2, "--start needs a sample number"},
      {{"decode", "ok.ogg", "x.wav", "--start-time", "nan"}, 2, "--start-time needs a number of seconds"},
      {{"decode", "ok.ogg", "x.wav", "--start-time", "1e9"}, 1, "cannot seek to 1000000000.000 s"},
      {{"decode", "ok.ogg", "x.wav", "--start", "801"}, 1, "cannot seek to sample 801 (the stream has 800 samples)"},
      {{"decode", "ok.ogg", "x.wav", "--start", "1", "--start-time", "0"}, 2, "either --start or --start-time"},
      {{"decode", "text.txt", "x.wav"}, 1, "text.txt: not an Ogg Vorbis stream"},
      {{"decode", "missing.ogg", "x.wav"}, 1, "missing.ogg: cannot open the file"},
      {{"info", "ok.wav"}, 1, "ok.wav: not an Ogg Vorbis stream"},
      {{"--plugin", "./no-such-plugin.so", "formats"}, 1, "cannot load the codec plug-in ./no-such-plugin.so"},
      {{"--plugin", "/lib/x86_64-linux-gnu/libm.so.6", "formats"}, 1, "is not a codec plug-in"},
  };
  // The trace prints the arguments joined by spaces, so a failure points to the case that caused
  // it.
  for (const Case& k : cases) {
    std::string command;
    for (const std::string& arg : k.args) command += arg + " ";
    SCOPED_TRACE(command);
    const RunResult result = cdxhost(k.args);
    EXPECT_EQ(result.status, k.status);
    EXPECT_NE(result.err.find(k.message), std::string::npos) << result.err;
    // Each case writes to x.ogg or x.wav, so finding either one means a failed run left output
    // behind.
    EXPECT_FALSE(exists("x.ogg") || exists("x.wav")) << "no output left behind";
  }
  EXPECT_EQ(readFile("keep.ogg"), "keep me");
}

// Writers that stream a WAVE file cannot go back to fill in its data size and leave a
// placeholder: that means "to the end of the file", not a file cut short.
TEST(Cdxhost, AStreamedWaveIsReadToItsEnd) {
  writeWav("whole.wav", 8000, 1, makeSine(8000, 1, 4000, 300));
  const std::string whole = readFile("whole.wav");
  // Offset 40 is the data chunk's size in the simple header. The three byte strings are
  // little-endian 0xFFFFFFFF, 0x7FFFF000 and 0, and each must be read as "to the end": all 4000
  // samples come through.
  for (const char* size : {"\xff\xff\xff\xff", "\x00\xf0\xff\x7f", "\x00\x00\x00\x00"}) {
    std::string streamed = whole;
    streamed.replace(40, 4, size, 4);
    writeFile("streamed.wav", streamed);
    const RunResult result = cdxhost({"encode", "streamed.wav", "streamed.ogg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(cdxhost({"info", "streamed.ogg"}).out.find("samples: 4000\n"), std::string::npos);
  }

  // sox writing to a pipe, as a user would; one byte more than whole frames is said and left out.
  ASSERT_EQ(run({"sh", "-c", "sox -n -r 8000 -c 2 -b 16 -t wav - synth 0.5 sine 300 2>/dev/null | cat > piped.wav"}).status, 0);
  RunResult result = cdxhost({"encode", "piped.wav", "piped.ogg"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(cdxhost({"info", "piped.ogg"}).out.find("samples: 4000\n"), std::string::npos);
  // One extra byte is less than one 4-byte stereo frame, so it must be dropped with a warning
  // while the encode still succeeds with 4000 samples.
  writeFile("ragged.wav", readFile("piped.wav") + "x");
  result = cdxhost({"encode", "ragged.wav", "ragged.ogg"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("ragged.wav: its audio ends in part of a frame (1 byte), which was left out"),
            std::string::npos) << result.err;
  EXPECT_NE(cdxhost({"info", "ragged.ogg"}).out.find("samples: 4000\n"), std::string::npos);
}

// Gives an empty list when the folder cannot be opened. "." and ".." are left out, so only real
// entries remain.
std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
    closedir(dir);
  }
  return names;
}

// A name containing ".luma-tmp-" is what these tests take as one of cdxhost's temporary files.
bool hasTempFile(const std::string& folder) {
  for (const std::string& name : folderNames(folder))
    if (name.find(".luma-tmp-") != std::string::npos) return true;
  return false;
}

TEST(Cdxhost, AFailedWriteLeavesTheOldOutputAsItWas) {
  mkdir("full", 0755);
  writeWav("full/in.wav", 44100, 2, makeNoise(2, 44100, 3));
  // This encode makes full/in.ogg, the input of the decode case below.
  ASSERT_EQ(cdxhost({"encode", "full/in.wav", "full/in.ogg"}).status, 0);
  writeFile("full/old.ogg", "the old sound");
  writeFile("full/old.wav", "the old wave");

  // A disk that fills up: the process may write no more than a few pages.
  struct Case { std::vector<std::string> args; const char* kept; const char* message; };
  const Case cases[] = {
      {{"encode", "full/in.wav", "full/old.ogg"}, "full/old.ogg", "full/old.ogg: writing the Ogg Vorbis file failed"},
      {{"decode", "full/in.ogg", "full/old.wav"}, "full/old.wav", "full/old.wav: writing the WAVE file failed"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[0]);
    const std::string before = readFile(k.kept);
    std::vector<std::string> args = k.args;
    args.insert(args.begin(), CDXHOST_PATH);
    // The second argument sets the limit on writing that the comment above describes, so the write
    // fails partway through the output.
    const RunResult result = run(args, 8192);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(k.message), std::string::npos) << result.err;
    // The content read before the run must come back unchanged, which means the failed write never
    // replaced the existing file.
    EXPECT_EQ(readFile(k.kept), before);
    EXPECT_FALSE(hasTempFile("full")) << "nothing half-written is left";
  }
}

TEST(Cdxhost, AKilledEncodeLeavesTheOldOutputAsItWas) {
  mkdir("killed", 0755);
  // Sixty seconds of stereo noise keeps the encode running long enough to be caught in the middle.
  writeWav("killed/long.wav", 44100, 2, makeNoise(2, 44100 * 60, 9));
  writeFile("killed/out.ogg", "the old sound");

  Process encode;
  ASSERT_TRUE(encode.start(
      {.program = CDXHOST_PATH, .args = {"encode", "killed/long.wav", "killed/out.ogg"}, .errors = "/dev/null"}));
  // Kill it once its new file has grown past the headers: in the middle of the encode.
  bool writing = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The poll ends when a temporary file grows past 16384 bytes, when the encode exits on its own,
  // or after 60 s. It checks every 2 ms so the kill comes soon after that size is reached.
  while (!writing && std::chrono::steady_clock::now() < deadline && encode.running()) {
    for (const std::string& name : folderNames("killed")) {
      struct stat st;
      if (name.find(".luma-tmp-") != std::string::npos && stat(("killed/" + name).c_str(), &st) == 0 &&
          st.st_size > 16384)
        writing = true;
    }
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The kill happens whether or not the size was reached; the assertion after it then reports a
  // run that never got going.
  encode.kill();
  ASSERT_TRUE(writing) << "the encode never got under way";
  EXPECT_EQ(readFile("killed/out.ogg"), "the old sound");

  // The next run puts its own file in place and clears what the killed one left.
  writeWav("killed/short.wav", 8000, 1, makeSine(8000, 1, 800, 300));
  const RunResult result = cdxhost({"encode", "killed/short.wav", "killed/out.ogg"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile("killed/out.ogg").substr(0, 4), "OggS");
  // No temporary file remains even though the killed run could not remove its own, so the next run
  // clears it.
  EXPECT_FALSE(hasTempFile("killed"));
}

// Becomes the program named by its arguments with the stop signals as the system sets them, not as
// this test's runner may have left them (a run in the background ignores SIGINT).
LUMA_CHILD(runWithStopSignals) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
  std::vector<char*> argv;
  // execvp takes char* pointers but does not change the strings, so the const_cast only satisfies
  // its signature. The array ends with a null pointer as exec requires.
  for (size_t i = 0; i < child.argCount(); i++) argv.push_back(const_cast<char*>(child.arg(i).c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Only reached when execvp fails; 127 is the status the shell uses for a command that could not
  // be run.
  return 127;
}

// Stopped from the terminal, told to end or left by its session while it writes: cdxhost removes
// its temporary file, ends as the signal ends it, and the old output stays as it was. Each run is
// held still (SIGSTOP) once its file is under way, and the signal comes as it goes on.
TEST(Cdxhost, AStopSignalLeavesTheOldOutputAsItWas) {
  mkdir("stopped", 0755);
  writeWav("stopped/long.wav", 44100, 2, makeNoise(2, 44100 * 60, 5));
  writeWav("stopped/short.wav", 44100, 2, makeNoise(2, 44100 * 2, 6));
  ASSERT_EQ(cdxhost({"encode", "stopped/short.wav", "stopped/short.ogg"}).status, 0);
  std::string chain;
  // Joining 300 copies of the two-second Ogg file makes a long input, so the decode runs long
  // enough to be stopped.
  for (int i = 0; i < 300; ++i) chain += readFile("stopped/short.ogg");
  writeFile("stopped/long.ogg", chain);

  const struct {
    const char* name;
    std::vector<std::string> args;
    int signal;
  } cases[] = {
      {"encode, SIGINT", {"encode", "stopped/long.wav", "stopped/out.ogg"}, SIGINT},
      {"encode, SIGTERM", {"encode", "stopped/long.wav", "stopped/out.ogg"}, SIGTERM},
      {"encode, SIGHUP", {"encode", "stopped/long.wav", "stopped/out.ogg"}, SIGHUP},
      {"decode, SIGINT", {"decode", "stopped/long.ogg", "stopped/out.wav"}, SIGINT},
      {"decode, SIGTERM", {"decode", "stopped/long.ogg", "stopped/out.wav"}, SIGTERM},
      {"decode, SIGHUP", {"decode", "stopped/long.ogg", "stopped/out.wav"}, SIGHUP},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A reference into the case's own arguments, which stays valid for the whole loop because
    // cases is never changed.
    const std::string& output = k.args[2];
    writeFile(output, "the old output");
    for (const std::string& name : folderNames("stopped"))  // what an earlier case that failed left
      if (name.find(".luma-tmp-") != std::string::npos) unlink(("stopped/" + name).c_str());
    std::vector<ChildArg> args{CDXHOST_PATH};
    args.insert(args.end(), k.args.begin(), k.args.end());
    Child stopped;
    ASSERT_TRUE(stopped.start(runWithStopSignals, {}, args));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!hasTempFile("stopped") && stopped.running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // SIGSTOP cannot be caught, so the process stops as soon as its temporary file shows up; the
    // signal sent next stays pending until SIGCONT lets it run and handle it.
    stopped.signal(SIGSTOP);
    ASSERT_TRUE(hasTempFile("stopped")) << "cdxhost never got under way, or was done before it could be stopped";
    stopped.signal(k.signal);
    stopped.signal(SIGCONT);
    // 128 plus the signal number, for example 130 for SIGINT, is the value the test expects wait
    // to report for a process that the signal ended.
    EXPECT_EQ(stopped.wait("cdxhost to end on the signal"), 128 + k.signal);
    EXPECT_FALSE(hasTempFile("stopped")) << "its temporary file is left";
    EXPECT_EQ(readFile(output), "the old output");
  }
}

// An output path that is a symbolic link is written through to the file it leads to; a file that
// exists keeps its permissions, and a new .ogg is its owner's alone.
TEST(Cdxhost, OutputsGoThroughLinksAndKeepTheirPermissions) {
  mkdir("links", 0755);
  writeWav("links/in.wav", 8000, 1, makeSine(8000, 1, 800, 300));
  ASSERT_EQ(cdxhost({"encode", "links/in.wav", "links/in.ogg"}).status, 0);
  writeFile("links/real.wav", "old");
  chmod("links/real.wav", 0640);
  writeFile("links/shared.ogg", "old");
  chmod("links/shared.ogg", 0644);
  // Removing what an earlier run made lets symlink succeed, since it fails when the name exists
  // already.
  unlink("links/song.wav");
  unlink("links/new.wav");
  unlink("links/fresh.ogg");
  ASSERT_EQ(symlink("real.wav", "links/song.wav"), 0);
  // made.wav does not exist, so this link dangles; the decode must create the file it points to.
  // Mode 0 in that case means its permissions are not checked.
  ASSERT_EQ(symlink("made.wav", "links/new.wav"), 0);

  struct Case { std::vector<std::string> args; const char* link; const char* file; mode_t mode; };
  const Case cases[] = {
      {{"decode", "links/in.ogg", "links/song.wav"}, "links/song.wav", "links/real.wav", 0640},
      {{"decode", "links/in.ogg", "links/new.wav"}, "links/new.wav", "links/made.wav", 0},
      {{"encode", "links/in.wav", "links/shared.ogg"}, nullptr, "links/shared.ogg", 0644},
      {{"encode", "links/in.wav", "links/fresh.ogg"}, nullptr, "links/fresh.ogg", 0600},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[2]);
    const RunResult result = cdxhost(k.args);
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat info;
    if (k.link != nullptr) {
      ASSERT_EQ(lstat(k.link, &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is left as it was";
    }
    ASSERT_EQ(lstat(k.file, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    if (k.mode != 0) {
      // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the
      // file-type bits.
      EXPECT_EQ(info.st_mode & 07777, k.mode);
    }
    // Decodes must write WAVE files, which begin with "RIFF", and encodes Ogg files, which begin
    // with "OggS".
    EXPECT_EQ(readFile(k.file).substr(0, 4), k.args[0] == "decode" ? "RIFF" : "OggS");
  }
  EXPECT_FALSE(hasTempFile("links"));
}

// Standard output that cannot be written (a full disk) is a failure, not a silent success.
TEST(Cdxhost, AFailedWriteOfStandardOutputIsAFailure) {
  writeWav("out.wav", 8000, 1, makeSine(8000, 1, 800, 300));
  ASSERT_EQ(cdxhost({"encode", "out.wav", "out.ogg"}).status, 0);
  for (const char* command : {"info out.ogg", "formats", "help"}) {
    SCOPED_TRACE(command);
    // exec makes the shell become cdxhost, so the status is cdxhost's own. Writing to /dev/full
    // fails with ENOSPC.
    const RunResult result = run({"sh", "-c", std::string("exec ") + CDXHOST_PATH + " " + command + " > /dev/full"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cdxhost: cannot write to standard output (No space left on device)"), std::string::npos)
        << result.err;
  }
}

TEST(Cdxhost, RefusesToWriteOverItsInput) {
  mkdir("same", 0755);
  writeWav("same/in.wav", 8000, 1, makeSine(8000, 1, 800, 300));
  ASSERT_EQ(cdxhost({"encode", "same/in.wav", "same/in.ogg"}).status, 0);
  unlink("same/linked.wav");
  unlink("same/pointer.ogg");
  // A hard link gives in.wav a second name, and the symbolic link reaches in.ogg by a path that
  // looks different.
  ASSERT_EQ(link("same/in.wav", "same/linked.wav"), 0);
  ASSERT_EQ(symlink("in.ogg", "same/pointer.ogg"), 0);
  const std::string wav = readFile("same/in.wav");
  const std::string ogg = readFile("same/in.ogg");

  // The same file whatever its name: the same name, a second name, a symbolic link.
  const std::vector<std::string> cases[] = {{"encode", "same/in.wav", "same/in.wav"},
                                            {"encode", "same/in.wav", "same/./linked.wav"},
                                            {"decode", "same/in.ogg", "same/in.ogg"},
                                            {"decode", "same/pointer.ogg", "same/in.ogg"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[1] + " -> " + args[2]);
    const RunResult result = cdxhost(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(args[2] + ": is the input file itself"), std::string::npos) << result.err;
    // A line about samples in the error output would mean the run went ahead and reported a
    // result.
    EXPECT_EQ(result.err.find("samples"), std::string::npos) << "no success reported";
  }
  EXPECT_EQ(readFile("same/in.wav"), wav);
  EXPECT_EQ(readFile("same/in.ogg"), ogg);
  // The check has to happen before any temporary file is made, since none is left and both inputs
  // are unchanged.
  EXPECT_FALSE(hasTempFile("same"));
}

}  // namespace
