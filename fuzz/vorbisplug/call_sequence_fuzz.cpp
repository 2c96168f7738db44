// Random sequences of calls through the function table, with arguments good and bad: every
// call must come back with a result or an error code, and every record must free cleanly.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vorbisplug/codec_interface.h"

namespace {

// Fills a zeroed table through cdxGetInterface once, on the first call, and returns that same
// table on every later call.
const CodecInterface& codec() {
  static CodecInterface table = [] {
    CodecInterface loaded{};
    cdxGetInterface(&loaded, sizeof loaded);
    return loaded;
  }();
  return table;
}

// Three slots each for formats and encoders, so that calls can mix handles, reuse them, or reach a
// slot that is still null.
constexpr size_t kSlots = 3;
// Caps the PCM fed in per input across cases 9 and 13, e.g. eight 8192-byte writes reach 65536 and
// the next positive write is skipped.
constexpr size_t kMaxPcmBytes = 1 << 16;

// Every handle starts null and is released at the end; null handles are also passed into calls.
struct Handles {
  CodecFormat* formats[kSlots] = {};
  VorbisEncoder* encoders[kSlots] = {};
  EncoderFile* file = nullptr;
  VorbisDecoder* decoder = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CodecInterface& c = codec();
  FuzzedDataProvider in(data, size);
  Handles h;
  // The file name carries the process id, so parallel fuzzing processes use separate files; case
  // 12 writes it and case 16 reads it.
  const std::string path = "calls-" + std::to_string(getpid()) + ".ogg";
  size_t pcmBytes = 0;
  // Large enough for the biggest capacities asked for: 65536 in case 10 and 70000 in case 17.
  std::vector<char> buffer(70000);
  char text[256];

  // Returns a reference to a slot, so the caller can replace what it holds; each call consumes
  // input to pick the slot, and two calls may pick the same one.
  auto anyFormat = [&]() -> CodecFormat*& { return h.formats[in.ConsumeIntegralInRange<size_t>(0, kSlots - 1)]; };
  auto anyEncoder = [&]() -> VorbisEncoder*& { return h.encoders[in.ConsumeIntegralInRange<size_t>(0, kSlots - 1)]; };

  // At most 64 calls per input; the loop also stops once the input is used up.
  for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 24)) {
      case 0: {
        CodecFormat*& slot = anyFormat();
        c.formatFree(slot);
        slot = c.formatCreateDefault();
        break;
      }
      case 1: {
        CodecFormat* source = anyFormat();
        CodecFormat*& slot = anyFormat();
        // The old format in the slot is freed only once a copy exists, so a failed clone leaves
        // the slot as it was.
        CodecFormat* copy = c.formatClone(source);
        if (copy != nullptr) {
          c.formatFree(slot);
          slot = copy;
        }
        break;
      }
      case 2: {
        CodecFormat*& slot = anyFormat();
        c.formatFree(slot);
        slot = nullptr;
        break;
      }
      case 3: c.formatEnumerate(anyFormat(), in.ConsumeIntegralInRange<int>(-1, 3)); break;
      case 4: {
        const int value = in.ConsumeIntegral<int>();
        // Parameter indices from -1 to 12 include values outside the valid range, and the value
        // pointer may be null.
        c.formatSetParam(anyFormat(), in.ConsumeIntegralInRange<int>(-1, 12), in.ConsumeBool() ? &value : nullptr);
        break;
      }
      case 5: {
        int value = 0;
        c.formatGetParam(anyFormat(), in.ConsumeIntegralInRange<int>(-1, 12), in.ConsumeBool() ? &value : nullptr);
        c.formatGetParamValue(anyFormat(), in.ConsumeIntegralInRange<int>(-1, 12));
        break;
      }
      case 6: c.formatDescribe(anyFormat(), in.ConsumeBool() ? text : nullptr, in.ConsumeIntegralInRange<int>(-2, 256)); break;
      case 7: {
        VorbisEncoder*& slot = anyEncoder();
        int err = 0;
        // Opens from a slot that may be null; the encoder already in the target slot is closed
        // only when the open succeeds.
        VorbisEncoder* encoder = c.encoderOpen(anyFormat(), &err);
        if (encoder != nullptr) {
          c.encoderClose(slot);
          slot = encoder;
        }
        break;
      }
      case 8: {
        const std::string comment = in.ConsumeRandomLengthString(64);
        c.encoderAddComment(anyEncoder(), in.ConsumeIntegralInRange<int>(-2, 13), in.ConsumeBool() ? comment.c_str() : nullptr);
        break;
      }
      case 9: {
        const int bytes = in.ConsumeIntegralInRange<int>(-4, 8192);
        // The counter grows before the check, so it stays over the limit: from 60000, a write of
        // 8000 makes 68000, which is skipped, and so is every later positive write.
        if (bytes > 0 && (pcmBytes += static_cast<size_t>(bytes)) > kMaxPcmBytes) break;
        // ConsumeBytes may return fewer bytes than asked once the input runs low; the copy is
        // zero-padded to the requested length, so the count passed matches the buffer. A count of
        // zero or less goes with a null pointer.
        const std::vector<uint8_t> pcm = in.ConsumeBytes<uint8_t>(static_cast<size_t>(bytes > 0 ? bytes : 0));
        std::vector<uint8_t> padded(pcm);
        padded.resize(static_cast<size_t>(bytes > 0 ? bytes : 0));
        c.encoderWritePcm(anyEncoder(), padded.empty() ? nullptr : padded.data(), bytes);
        break;
      }
      case 10: {
        VorbisEncoder* encoder = anyEncoder();
        const int capacity = in.ConsumeIntegralInRange<int>(-1, 65536);
        // Drains output until a call returns zero or less, with at most 200 reads.
        for (int i = 0; i < 200 && c.encoderReadOutput(encoder, buffer.data(), capacity) > 0; ++i) {
        }
        break;
      }
      case 11: {
        VorbisEncoder*& slot = anyEncoder();
        c.encoderClose(slot);
        slot = nullptr;
        break;
      }
      case 12: {
        int err = 0;
        // Only one output file is open at a time; a second create is skipped while one is open.
        if (h.file == nullptr) h.file = c.encoderFileCreate(path.c_str(), anyFormat(), &err);
        break;
      }
      case 13: {
        const int bytes = in.ConsumeIntegralInRange<int>(-4, 40000);
        if (bytes > 0 && (pcmBytes += static_cast<size_t>(bytes)) > kMaxPcmBytes) break;
        std::vector<uint8_t> pcm = in.ConsumeBytes<uint8_t>(static_cast<size_t>(bytes > 0 ? bytes : 0));
        pcm.resize(static_cast<size_t>(bytes > 0 ? bytes : 0));
        c.encoderFileWrite(h.file, pcm.empty() ? nullptr : pcm.data(), bytes);
        c.encoderFileTell(h.file);
        break;
      }
      case 14: {
        const std::string comment = in.ConsumeRandomLengthString(64);
        // Unlike case 8, the comment pointer here is never null.
        c.encoderFileAddComment(h.file, in.ConsumeIntegralInRange<int>(-2, 13), comment.c_str());
        break;
      }
      case 15:
        c.encoderFileClose(h.file);
        h.file = nullptr;
        break;
      case 16: {
        int err = 0;
        if (h.decoder == nullptr)
          h.decoder = c.decoderOpenFile(path.c_str(), in.ConsumeIntegralInRange<int>(-1, 3), &err);
        break;
      }
      case 17: c.decoderRead(h.decoder, buffer.data(), in.ConsumeIntegralInRange<int>(-2, 70000)); break;
      case 18: c.decoderSeekPcm(h.decoder, in.ConsumeIntegralInRange<int64_t>(-10, 200000)); break;
      case 19: {
        // Includes negative, zero, huge, NaN and infinite times.
        const double choices[] = {-1.0, 0.0, 0.25, 1.0, 1e300, __builtin_nan(""), __builtin_inf()};
        c.decoderSeekTime(h.decoder, choices[in.ConsumeIntegralInRange<size_t>(0, 6)]);
        break;
      }
      case 20:
        c.decoderPcmTotal(h.decoder);
        c.decoderTimeTotal(h.decoder);
        c.decoderPcmTell(h.decoder);
        // The format returned by the decoder belongs to the caller and is freed at once.
        c.formatFree(c.decoderGetFormat(h.decoder));
        break;
      case 21:
        c.decoderGetComment(h.decoder, in.ConsumeIntegralInRange<int>(-2, 13), in.ConsumeBool() ? text : nullptr,
                            in.ConsumeIntegralInRange<int>(-2, 256));
        break;
      case 22:
        c.decoderClose(h.decoder);
        h.decoder = nullptr;
        break;
      case 23:
        c.getCodecString(in.ConsumeIntegralInRange<int>(-2, 3), in.ConsumeBool() ? text : nullptr,
                         in.ConsumeIntegralInRange<int>(-2, 256));
        break;
      case 24: {
        int value = in.ConsumeIntegralInRange<int>(-1, 100000);
        int out = 0;
        c.encoderGetBufferSize(anyEncoder(), in.ConsumeBool() ? &value : nullptr, &out);
        break;
      }
    }
  }
  // Frees whatever is still held; handles closed earlier were set to null.
  for (CodecFormat* format : h.formats) c.formatFree(format);
  for (VorbisEncoder* encoder : h.encoders) c.encoderClose(encoder);
  c.encoderFileClose(h.file);
  c.decoderClose(h.decoder);
  // Removes the output file, so the next input starts without it.
  unlink(path.c_str());
  return 0;
}
