// Loading a codec plug-in the way an outside host does: dlopen, then its one export.
#pragma once

#include <string>

#include "vorbisplug/codec_interface.h"

struct CodecPlugin {
  void* library = nullptr;
  CodecInterface table{};

  CodecPlugin() = default;
  CodecPlugin(const CodecPlugin&) = delete;
  CodecPlugin& operator=(const CodecPlugin&) = delete;
  ~CodecPlugin();

  // False with a message in error when the library cannot be loaded or lacks a slot.
  bool load(const std::string& path, std::string& error);
};

// Where cdxhost looks when no --plugin is given: beside its own program, then the build's.
std::string defaultPluginPath();
