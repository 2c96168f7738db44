// The plug-in's one export and the table it hands out.
#include "vorbisplug/codec_interface.h"

#include <cstring>

#include "vorbisplug/encoder_file.h"
#include "vorbisplug/owner_tag.h"
#include "vorbisplug/text_copy.h"
#include "vorbisplug/vorbis_decoder.h"
#include "vorbisplug/vorbis_encoder.h"

// Its address is the owner tag that CodecFormat::isOwn compares, and its text is the extension
// given for string index 1.
const char kVorbisExtension[] = "ogg";

namespace {

// Index 0 gives the codec name and 1 the extension; any other index writes an empty string and
// returns 0.
int getCodecString(int index, char* out, int capacity) {
  switch (index) {
    case 0: return copyTruncated(out, capacity, "Vorbis");
    case 1: return copyTruncated(out, capacity, kVorbisExtension);
    default:
      copyTruncated(out, capacity, "");
      return 0;
  }
}

// The entries must follow CodecInterface's field order exactly; the first two slots stay null.
const CodecInterface kTable = {
    nullptr,
    nullptr,
    getCodecString,
    CodecFormat::createDefault,
    CodecFormat::clone,
    CodecFormat::free,
    CodecFormat::enumerate,
    CodecFormat::setParam,
    CodecFormat::setParamV,
    CodecFormat::getParam,
    CodecFormat::getParamValue,
    VorbisEncoder::open,
    VorbisEncoder::close,
    VorbisEncoder::addComment,
    VorbisEncoder::getBufferSize,
    VorbisEncoder::writePcm,
    VorbisEncoder::readOutput,
    EncoderFile::create,
    EncoderFile::close,
    EncoderFile::addComment,
    EncoderFile::tell,
    EncoderFile::write,
    VorbisDecoder::openFile,
    VorbisDecoder::getFormat,
    VorbisDecoder::getComment,
    VorbisDecoder::close,
    VorbisDecoder::seekPcm,
    VorbisDecoder::seekTime,
    VorbisDecoder::pcmTotal,
    VorbisDecoder::timeTotal,
    VorbisDecoder::pcmTell,
    VorbisDecoder::read,
    CodecFormat::describe,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void cdxGetInterface(void* table, int size) {
  if (table == nullptr || size <= 0) return;
  std::memset(table, 0, static_cast<size_t>(size));
  // A host that passes a smaller size gets the leading slots only; one that passes a larger size
  // gets zeros past the 33 slots.
  const size_t count = static_cast<size_t>(size) < sizeof kTable ? static_cast<size_t>(size) : sizeof kTable;
  std::memcpy(table, &kTable, count);
}
