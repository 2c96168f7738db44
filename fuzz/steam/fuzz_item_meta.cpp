// Workshop item descriptions as any user of the root could leave them.
#include <string>

#include "steamworks/workshop_meta.h"

using namespace steamlocal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ItemMeta meta, again;
  if (!readItemMeta(text, meta)) return 0;
  if (!validPlainFileName(meta.fileName) || meta.size == 0 || meta.size > kWorkshopMaxContent) __builtin_trap();
  if (!readItemMeta(writeItemMeta(meta), again) || again.fileName != meta.fileName || again.title != meta.title)
    __builtin_trap();
  return 0;
}
