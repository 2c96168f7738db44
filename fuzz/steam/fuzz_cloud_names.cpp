// Cloud file names from callers and other users: whatever is accepted stays inside the folder.
#include <string>

#include "steamworks/cloud_names.h"
#include "steamworks/friends_store.h"

using namespace steamlocal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);
  std::string canonical, twice;
  if (canonicalCloudName(name.c_str(), canonical)) {
    bool bad = canonical.empty() || canonical.size() > kMaxCloudNameBytes || canonical[0] == '/' ||
               canonical.find('\\') != std::string::npos || canonical.find("//") != std::string::npos ||
               canonical.back() == '/';
    std::string parts = "/" + canonical + "/";
    bad = bad || parts.find("/../") != std::string::npos || parts.find("/./") != std::string::npos;
    if (bad || !canonicalCloudName(canonical.c_str(), twice) || twice != canonical) __builtin_trap();
    if (cloudNameKey(canonical).size() != canonical.size()) __builtin_trap();
  }
  // Invitation texts come from outside as well.
  FriendRecord record;
  std::string error;
  parseInvitation(name, record, error);
  return 0;
}
