// The description of one Workshop item as the store keeps it. Written by the store, but read
// back as untrusted: any user of the root can leave a damaged file there.
#pragma once
#include <string>

#include "steamworks/steam_types.h"

namespace steamlocal {

constexpr size_t kWorkshopMaxContent = 16u << 20;
constexpr size_t kWorkshopMaxTitle = 128;
constexpr size_t kWorkshopMaxDescription = 7999;
constexpr size_t kWorkshopMaxTags = 1024;
constexpr size_t kWorkshopMaxFileName = 259;
// A promise of this store: published file ids run from 1 to 2^31 - 1 and never beyond. Games keep
// them in 32-bit signed fields of their own files (and widen them again by sign extension), so an
// id past this would reach them cut or negative. When the ids run out, publishing is refused
// (k_EResultLimitExceeded); an id beyond it in a damaged store file is rejected on reading.
constexpr PublishedFileId_t kWorkshopMaxId = 0x7fffffff;

struct ItemMeta {
  PublishedFileId_t id = 0;
  AppId_t app = 0;
  uint64_t owner = 0;
  std::string title, description, tags;
  std::string fileName;      // a plain name: no folder, nothing a path could be built from
  std::string previewName;   // empty without a preview
  uint32_t size = 0, previewSize = 0;
  RTime32 created = 0, updated = 0;
  uint32_t revision = 0;
};

// A plain name: no folder, no control character, nothing a path could be built from. What a
// stored item may hold.
bool validPlainFileName(const std::string& name);
// A plain name without direction marks, which make a name read otherwise than it is: what a name
// must be to be published now. Items stored before that rule keep their names.
bool validNewFileName(const std::string& name);
// The name to show: direction marks written out as <U+202E>.
std::string shownFileName(const std::string& name);
std::string writeItemMeta(const ItemMeta& meta);
// False for anything malformed, out of range or incomplete.
bool readItemMeta(const std::string& text, ItemMeta& meta);

}  // namespace steamlocal
