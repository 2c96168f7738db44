/*
 * Opens a codec plug-in with dlopen, asks its cdxGetInterface export to fill the host's function
 * table, and refuses the library when any slot from 2 on is empty. The destructor closes whatever
 * dlopen returned, including after a failed check.
 */
#include "apps/cdxhost/codec_plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

CodecPlugin::~CodecPlugin() {
  if (library != nullptr) dlclose(library);
}

bool CodecPlugin::load(const std::string& path, std::string& error) {
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    error = "cannot load the codec plug-in " + path + ": " + (reason ? reason : "unknown error");
    return false;
  }
  auto getInterface = reinterpret_cast<CdxGetInterfaceFn>(dlsym(library, "cdxGetInterface"));
  if (getInterface == nullptr) {
    error = path + " is not a codec plug-in (no cdxGetInterface)";
    return false;
  }
  getInterface(&table, static_cast<int>(sizeof table));
  // Slots 2..32 are all used by this host.
  auto* slots = reinterpret_cast<void* const*>(&table);
  for (int slot = 2; slot < CODEC_SLOT_COUNT; ++slot) {
    if (slots[slot] == nullptr) {
      error = path + " hands out an incomplete function table (slot " + std::to_string(slot) + " is empty)";
      return false;
    }
  }
  return true;
}

std::string defaultPluginPath() {
  char self[PATH_MAX];
  // One byte is held back because readlink writes no terminator; the returned length bounds the
  // string instead.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string dir(self, static_cast<size_t>(length));
    // Erasing after the last slash keeps the directory with its slash, so /opt/bin/cdxhost becomes
    // /opt/bin/.
    dir.erase(dir.rfind('/') + 1);
    const std::string beside = dir + "libvorbisplug.so";
    if (access(beside.c_str(), R_OK) == 0) return beside;
  }
  return CDXHOST_BUILT_PLUGIN;
}
