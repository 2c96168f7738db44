// Shared by the codec tests: the plug-in loaded as a host loads it, test sounds made on the
// spot, a runner for the independent command-line tools, and small Ogg helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorbisplug/codec_interface.h"

namespace codec_test {

// The plug-in's table, loaded once with dlopen from the build's plug-in.
const CodecInterface& codec();

// A format the plug-in made, freed by the plug-in.
struct FormatDeleter {
  void operator()(CodecFormat* format) const { codec().formatFree(format); }
};
using Format = std::unique_ptr<CodecFormat, FormatDeleter>;

// A decoder and an encoder the plug-in opened, closed by the plug-in.
struct DecoderDeleter {
  void operator()(VorbisDecoder* decoder) const { codec().decoderClose(decoder); }
};
using Decoder = std::unique_ptr<VorbisDecoder, DecoderDeleter>;
struct EncoderDeleter {
  void operator()(VorbisEncoder* encoder) const { codec().encoderClose(encoder); }
};
using Encoder = std::unique_ptr<VorbisEncoder, EncoderDeleter>;

std::vector<int16_t> makeSine(int rate, int channels, int frames, double frequency);
std::vector<int16_t> makeNoise(int channels, int frames, uint32_t seed);
void writeWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};
// Runs a program to its end; with a file-size limit (bytes, RLIMIT_FSIZE) when one is given.
RunResult run(const std::vector<std::string>& args, long fileSizeLimit = -1);

// A format record for the preset row, or with the row's quality and the given rate/channels.
CodecFormat* presetFormat(int row);
CodecFormat* formatFor(float quality, int rate, int channels);

// Encodes with the in-memory encoder, handing it chunkFrames frames per writePcm call.
std::string encodeInMemory(const CodecFormat* format, const std::vector<int16_t>& samples,
                           int chunkFrames, const std::vector<std::string>& comments = {});
// Encodes into a file through the file encoder, with one write call per chunkBytes.
void encodeToFile(const std::string& path, const CodecFormat* format, const std::vector<int16_t>& samples,
                  int chunkBytes, const std::vector<std::string>& comments = {});
// Decodes a whole file through the plug-in's decoder, reading capacity bytes at a time.
std::string decodeWithPlugin(const std::string& path, int capacity = 65536);

// The Ogg stream with every page's serial number and checksum zeroed, for comparing streams
// that differ only in their serials. Empty when the bytes are not a run of whole pages.
std::string withoutSerials(const std::string& ogg);
struct OggPage {
  size_t offset;
  size_t size;
  size_t header;  // bytes before the body
};
// The pages of a stream of whole pages; empty when it is not one.
std::vector<OggPage> oggPages(const std::string& ogg);

// A stream with one audio page, at the given fraction of its pages, damaged or left out.
enum class OggDamage { DamagedPage, MissingPage };
std::string damagedOgg(const std::string& ogg, OggDamage damage, double where);

// Sets the checksum of one whole page, for pages a test changes on purpose.
void setOggChecksum(std::string& page);

// Serial number of the first page.
uint32_t firstSerial(const std::string& ogg);

std::string pcmBytes(const std::vector<int16_t>& samples);

}  // namespace codec_test
