// cdxhost: a small host program for the codec plug-in. It loads the plug-in the way an outside
// host does and encodes WAVE files to Ogg Vorbis, decodes them back and shows what they hold.
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "apps/cdxhost/codec_plugin.h"
#include "apps/cdxhost/host_commands.h"
#include "apps/cdxhost/printable_text.h"

namespace {

// Argument errors exit with 2, kept apart from 1, which is used when the plugin fails to load or
// standard output cannot be written.
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: cdxhost [--plugin LIBRARY] COMMAND ...\n"
    "  formats                         list the codec's formats and presets\n"
    "  encode IN.wav OUT.ogg [--quality Q | --preset N] [--comment FIELD=value]...\n"
    "                                  encode 16-bit PCM WAVE to Ogg Vorbis (default quality 0.4)\n"
    "  decode IN.ogg OUT.wav [--start SAMPLE | --start-time SECONDS]\n"
    "                                  decode Ogg Vorbis to 16-bit WAVE, optionally from a position\n"
    "  info IN.ogg                     show the format, the lengths and the comments\n";

int usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "cdxhost: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// The number must fill the whole text. "12x", an empty text and a leading space or '+' are all
// rejected, and so is a value that overflows T.
template <typename T>
bool parseNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// main has already checked the command and the count of file names, so positional holds exactly
// what the command needs; decode is reached only because the other three commands were ruled out
// first.
int runCommand(const CodecInterface& codec, const std::string& command, const std::vector<std::string>& positional,
               EncodeOptions& encode, DecodeOptions& decode) {
  if (command == "formats") return listFormats(codec);
  if (command == "info") return showInfo(codec, positional[0]);
  if (command == "encode") {
    encode.input = positional[0];
    encode.output = positional[1];
    return encodeWav(codec, encode);
  }
  decode.input = positional[0];
  decode.output = positional[1];
  return decodeOgg(codec, decode);
}

// What went to standard output must have arrived: a full disk or a closed pipe is a failure.
int withOutputChecked(int status) {
  // Cleared first so a stale errno is not printed when the flush fails without setting one.
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "cdxhost: cannot write to standard output%s\n",
               errno != 0 ? (std::string(" (") + std::strerror(errno) + ")").c_str() : "");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pluginPath;
  int arg = 1;
  // --plugin is recognised only as the first argument, before the command.
  if (arg < argc && std::strcmp(argv[arg], "--plugin") == 0) {
    if (arg + 1 >= argc) return usage("--plugin needs a library path");
    pluginPath = argv[arg + 1];
    arg += 2;
  }
  if (arg >= argc) return usage("");
  const std::string command = argv[arg++];
  // Help that was asked for goes to standard output with status 0; usage() sends the same text to
  // stderr only on errors.
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(kUsage, stdout);
    return withOutputChecked(0);
  }

  std::vector<std::string> positional;
  EncodeOptions encode;
  DecodeOptions decode;
  bool haveQuality = false;
  for (; arg < argc; ++arg) {
    const std::string_view option = argv[arg];
    // Takes the next argument as the option's value and advances arg past it. It fails when the
    // option is the last argument.
    auto value = [&](std::string_view& out) {
      if (arg + 1 >= argc) return false;
      out = argv[++arg];
      return true;
    };
    std::string_view text;
    if (option == "--quality" && command == "encode") {
      double quality = 0;
      // The 1e-9 margin keeps values at the ends of the range, such as -0.1, from being rejected
      // by a tiny rounding error. The negated form also rejects NaN, because every comparison with
      // NaN is false.
      if (!value(text) || !parseNumber(text, quality) || !(quality >= -0.1 - 1e-9 && quality <= 1.0 + 1e-9))
        return usage("--quality needs a number from -0.1 to 1.0");
      encode.quality = static_cast<float>(quality);
      haveQuality = true;
    } else if (option == "--preset" && command == "encode") {
      // encode.preset doubles as the flag: it stays -1 unless a valid preset of 0 or more is
      // given.
      if (!value(text) || !parseNumber(text, encode.preset) || encode.preset < 0)
        return usage("--preset needs a preset number (see: cdxhost formats)");
    } else if (option == "--comment" && command == "encode") {
      // text.front() is reached only when '=' was found, so text is not empty. "=x" is rejected
      // because it has no field name.
      if (!value(text) || text.find('=') == std::string_view::npos || text.front() == '=')
        return usage("--comment needs a FIELD=value text");
      // The stream format stores comments as UTF-8, one per line when listed.
      if (!isValidUtf8(text) || text.find_first_of("\n\r") != std::string_view::npos)
        return usage("--comment needs a FIELD=value text in UTF-8 on one line");
      encode.comments.emplace_back(text);
    } else if (option == "--start" && command == "decode") {
      if (!value(text) || !parseNumber(text, decode.startSample) || decode.startSample < 0)
        return usage("--start needs a sample number of 0 or more");
    } else if (option == "--start-time" && command == "decode") {
      // Written as !(x >= 0) so that a NaN start time is rejected as well.
      if (!value(text) || !parseNumber(text, decode.startTime) || !(decode.startTime >= 0))
        return usage("--start-time needs a number of seconds of 0 or more");
    } else if (option.size() > 1 && option[0] == '-') {
      return usage("unknown option " + std::string(option) + " for " + command);
    } else {
      positional.emplace_back(option);
    }
  }

  // Worked out before the command is validated; this is harmless because an unknown command
  // returns on the next line before wanted is used.
  const size_t wanted = command == "formats" ? 0 : command == "info" ? 1 : 2;
  if (command != "formats" && command != "info" && command != "encode" && command != "decode")
    return usage("unknown command " + command);
  if (positional.size() != wanted)
    return usage(command + " takes " + std::to_string(wanted) + " file name(s)");
  // The -1 defaults of preset, startSample and startTime mark options that were not given.
  if (encode.preset >= 0 && haveQuality) return usage("give either --quality or --preset, not both");
  if (decode.startSample >= 0 && decode.startTime >= 0)
    return usage("give either --start or --start-time, not both");

  // Past a file-size limit a write should fail and be reported, not end the program unseen.
  std::signal(SIGXFSZ, SIG_IGN);
  // The plugin is loaded only after every argument has passed its checks, so usage errors never
  // need the library.
  CodecPlugin plugin;
  std::string error;
  if (!plugin.load(pluginPath.empty() ? defaultPluginPath() : pluginPath, error)) {
    std::fprintf(stderr, "cdxhost: %s\n", error.c_str());
    return 1;
  }
  // Standard output is checked after the command too, so a command that succeeded still exits 1 if
  // its output did not arrive.
  return withOutputChecked(runCommand(plugin.table, command, positional, encode, decode));
}
