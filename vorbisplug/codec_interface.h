// The codec plug-in's interface as a host sees it: the format record, the 33-slot function
// table handed out by cdxGetInterface, and the error codes of the open and create slots.
// A host reaches every function through the table only; the records are the plug-in's own and
// go back to it through its free and close slots.
#pragma once

#include <cstdint>

struct VorbisEncoder;
struct EncoderFile;
struct VorbisDecoder;

// Error codes reported through the err out-parameters (0 = no error).
enum CodecError : int {
  CODEC_OK = 0,
  CODEC_ERR_SAMPLE_FORMAT = 1,
  CODEC_ERR_NOT_VORBIS = 2,
  CODEC_ERR_OPEN_INPUT = 3,
  CODEC_ERR_CREATE_OUTPUT = 4,
  CODEC_ERR_NO_MEMORY = 8,
  CODEC_ERR_BUFFER_SIZE = 9,
  CODEC_ERR_FOREIGN_FORMAT = 10,
};

// Answers of the decoder's seek slots (the decoding library's codes) that a host acts on. A
// decoder whose library failed on the stream (any error but a hole) reads nothing more and answers
// every seek with that failure, a seek to a negative position included. A decoder whose reading
// came to the end of a chained file whose last links cannot be decoded (their headers damaged or
// lost) answers that seek with DECODER_ENDED_AT_REFUSED_LINK (and seeks on). A decoder that has met
// neither refuses that seek as invalid. So a host asks, with no effect on the decoder, whether the
// stream ended that way.
constexpr int DECODER_SEEK_INVALID = -131;
constexpr int DECODER_ENDED_AT_REFUSED_LINK = -133;

// Sample format codes; 16-bit signed little-endian PCM is the only one the codec takes.
constexpr int SAMPLE_FORMAT_DEFAULT = 0;
constexpr int SAMPLE_FORMAT_PCM16 = 2;

// Parameters of CodecFormat::setParam / getParam.
enum CodecParam : int {
  PARAM_BITRATE = 0,
  PARAM_RATE = 3,
  PARAM_CHANNELS = 4,
  PARAM_SAMPLE_FORMAT = 5,
  PARAM_VBR = 10,
  PARAM_DEFAULT_PRESET = 11,
};

// Modes of CodecFormat::enumerate.
enum EnumerateMode : int { ENUM_NEXT = 0, ENUM_FIRST = 1, ENUM_END = 2 };

constexpr int FORMAT_FLAG_VBR = 1;
constexpr int FORMAT_FLAG_DEFAULT = 2;

constexpr int PRESET_COUNT = 94;

// Comment tags by index; -1 stands for a whole "FIELD=value" (or bare) comment text.
enum CommentTag : int {
  TAG_WHOLE_COMMENT = -1,
  TAG_ALBUM = 0, TAG_AUTHOR, TAG_COPYRIGHT, TAG_DATE, TAG_DESCRIPTION, TAG_GENRE,
  TAG_LOCATION, TAG_ORGANIZATION, TAG_TITLE, TAG_URL, TAG_VERSION, TAG_SOFTWARE,
  TAG_COUNT
};

struct CodecFormat {
  int sampleFormat;
  float quality;
  int bitrate;
  int rate;
  int channels;
  int reserved;
  int flags;
  int presetIndex;
  const void* ownerTag;

  // Implemented inside the plug-in only; hosts call these through the table.
  static bool isOwn(const CodecFormat* format);  // made by this plug-in
  static CodecFormat* createDefault();
  static CodecFormat* clone(const CodecFormat* format);
  static int free(CodecFormat* format);
  static int enumerate(CodecFormat* format, int mode);
  static int setParam(CodecFormat* format, int param, const int* value);
  static int setParamV(CodecFormat* format, int param, ...);
  static int getParam(const CodecFormat* format, int param, int* out);
  static int getParamValue(const CodecFormat* format, int param);
  static int describe(const CodecFormat* format, char* out, int capacity);
};

struct CodecInterface {
  void* reserved0;
  void* reserved1;
  int (*getCodecString)(int index, char* out, int capacity);
  CodecFormat* (*formatCreateDefault)();
  CodecFormat* (*formatClone)(const CodecFormat* format);
  int (*formatFree)(CodecFormat* format);
  int (*formatEnumerate)(CodecFormat* format, int mode);
  int (*formatSetParam)(CodecFormat* format, int param, const int* value);
  int (*formatSetParamV)(CodecFormat* format, int param, ...);
  int (*formatGetParam)(const CodecFormat* format, int param, int* out);
  int (*formatGetParamValue)(const CodecFormat* format, int param);
  VorbisEncoder* (*encoderOpen)(const CodecFormat* format, int* err);
  int (*encoderClose)(VorbisEncoder* encoder);
  int (*encoderAddComment)(VorbisEncoder* encoder, int tag, const char* text);
  int (*encoderGetBufferSize)(VorbisEncoder* encoder, int* size, int* out);
  int (*encoderWritePcm)(VorbisEncoder* encoder, const void* samples, int bytes);
  int (*encoderReadOutput)(VorbisEncoder* encoder, void* out, int capacity);
  EncoderFile* (*encoderFileCreate)(const char* path, const CodecFormat* format, int* err);
  int (*encoderFileClose)(EncoderFile* file);
  int (*encoderFileAddComment)(EncoderFile* file, int tag, const char* text);
  int64_t (*encoderFileTell)(EncoderFile* file);
  int (*encoderFileWrite)(EncoderFile* file, const void* samples, int bytes);
  VorbisDecoder* (*decoderOpenFile)(const char* path, int sampleFormat, int* err);
  CodecFormat* (*decoderGetFormat)(VorbisDecoder* decoder);
  int (*decoderGetComment)(VorbisDecoder* decoder, int tag, char* out, int capacity);
  int (*decoderClose)(VorbisDecoder* decoder);
  int (*decoderSeekPcm)(VorbisDecoder* decoder, int64_t sample);
  int (*decoderSeekTime)(VorbisDecoder* decoder, double seconds);
  int64_t (*decoderPcmTotal)(VorbisDecoder* decoder);
  double (*decoderTimeTotal)(VorbisDecoder* decoder);
  int64_t (*decoderPcmTell)(VorbisDecoder* decoder);
  int (*decoderRead)(VorbisDecoder* decoder, void* buffer, int capacity);
  int (*formatDescribe)(const CodecFormat* format, char* out, int capacity);
};

constexpr int CODEC_SLOT_COUNT = 33;
static_assert(sizeof(CodecInterface) == CODEC_SLOT_COUNT * sizeof(void*),
              "the table is exactly 33 pointers");

// The one export. Fills size bytes at table: zeros, then as much of the table as fits.
extern "C" void cdxGetInterface(void* table, int size);
using CdxGetInterfaceFn = void (*)(void* table, int size);
