/*
 * Serializes an item's description as a versioned text of length-prefixed fields and parses it
 * back, checking each field against the store's limits. writeItemMeta emits all thirteen fields.
 * readItemMeta takes them in any order, skips unknown keys and succeeds only when the seven
 * required ones have appeared. The name checks separate what a stored item may hold from what may
 * be newly published, and shownFileName spells out the direction marks that the stricter check
 * refuses.
 */
#include "steamworks/workshop_meta.h"

#include <cstdio>
#include <cstdlib>

namespace steamlocal {

namespace {
// Each field: "<key> <length>\n<bytes>\n", so texts may hold any byte.
void field(std::string& out, const char* key, const std::string& value) {
  // Example: key title with value Hi gives "title 2\nHi\n". The length, not a delimiter, ends the
  // value.
  out += key;
  out += ' ';
  out += std::to_string(value.size());
  out += '\n';
  out += value;
  out += '\n';
}

// Only 1 to 20 ASCII digits pass, so the signs and leading whitespace that strtoull would accept
// are refused. Leading zeros are allowed: "007" reads as 7.
bool number(const std::string& text, uint64_t max, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (!end || *end || v > max) return false;
  value = v;
  return true;
}
}  // namespace

namespace {
// The length of the direction mark at name[i], or 0. Direction marks, embeddings, overrides and
// isolates (UTF-8 E2 80 8E-8F, E2 80 AA-AE, E2 81 A6-A9) make a name read otherwise than it is:
// "gnp.exe" shown as "exe.png".
size_t directionMarkAt(const std::string& name, size_t i) {
  if (static_cast<unsigned char>(name[i]) != 0xE2 || i + 2 >= name.size()) return 0;
  unsigned char b = static_cast<unsigned char>(name[i + 1]), d = static_cast<unsigned char>(name[i + 2]);
  if (b == 0x80 && (d == 0x8E || d == 0x8F || (d >= 0xAA && d <= 0xAE))) return 3;
  if (b == 0x81 && d >= 0xA6 && d <= 0xA9) return 3;
  return 0;
}
}  // namespace

bool validPlainFileName(const std::string& name) {
  // Bytes from 0x80 up pass, so UTF-8 names are allowed.
  if (name.empty() || name.size() > kWorkshopMaxFileName || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

bool validNewFileName(const std::string& name) {
  if (!validPlainFileName(name)) return false;
  for (size_t i = 0; i < name.size(); i++)
    if (directionMarkAt(name, i)) return false;
  return true;
}

std::string shownFileName(const std::string& name) {
  std::string shown;
  for (size_t i = 0; i < name.size(); i++) {
    if (!directionMarkAt(name, i)) {
      shown.push_back(name[i]);
      continue;
    }
    // Decodes the UTF-8 sequence: E2 80 AE gives (2 << 12) | (0 << 6) | 0x2E = 0x202E, written
    // "<U+202E>". i += 2 then skips the mark's last two bytes.
    const unsigned code = ((unsigned(name[i]) & 0x0f) << 12) | ((unsigned(name[i + 1]) & 0x3f) << 6) |
                          (unsigned(name[i + 2]) & 0x3f);
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, "<U+%04X>", code);
    shown += escaped;
    i += 2;
  }
  return shown;
}

std::string writeItemMeta(const ItemMeta& m) {
  std::string out = "LUMA-ITEM 1\n";
  field(out, "id", std::to_string(m.id));
  field(out, "app", std::to_string(m.app));
  field(out, "owner", std::to_string(m.owner));
  field(out, "title", m.title);
  field(out, "description", m.description);
  field(out, "tags", m.tags);
  field(out, "file", m.fileName);
  field(out, "preview", m.previewName);
  field(out, "size", std::to_string(m.size));
  field(out, "previewsize", std::to_string(m.previewSize));
  field(out, "created", std::to_string(m.created));
  field(out, "updated", std::to_string(m.updated));
  field(out, "revision", std::to_string(m.revision));
  return out;
}

bool readItemMeta(const std::string& text, ItemMeta& m) {
  // Starts from an empty item. On a false return m may still hold the fields read so far.
  m = ItemMeta();
  const std::string header = "LUMA-ITEM 1\n";
  if (text.compare(0, header.size(), header) != 0) return false;
  size_t pos = header.size();
  unsigned seen = 0;
  while (pos < text.size()) {
    size_t space = text.find(' ', pos);
    size_t newline = text.find('\n', pos);
    // The key line may be at most 40 bytes, with a space before its newline. The declared length
    // is capped at kWorkshopMaxDescription, so no value exceeds 7999 bytes.
    if (space == std::string::npos || newline == std::string::npos || space > newline || newline - pos > 40)
      return false;
    std::string key = text.substr(pos, space - pos);
    uint64_t length = 0;
    if (!number(text.substr(space + 1, newline - space - 1), kWorkshopMaxDescription, length)) return false;
    size_t start = newline + 1;
    // The value must fit in the rest of the text and end in its own newline: for "tags 3\nabc\n"
    // the byte after abc must be '\n'.
    if (length > text.size() - start || text.size() - start - length < 1 || text[start + length] != '\n')
      return false;
    std::string value = text.substr(start, length);
    pos = start + length + 1;
    uint64_t v = 0;
    // Required keys set bits: id 1, app 2, owner 4, file 8, size 16, updated 32, revision 64.
    // Title, description, tags, preview, previewsize and created may be absent. A repeated key
    // keeps its last value.
    if (key == "id") {
      if (!number(value, kWorkshopMaxId, v) || v == 0) return false;
      m.id = v;
      seen |= 1;
    } else if (key == "app") {
      if (!number(value, 0xffffffffu, v)) return false;
      m.app = AppId_t(v);
      seen |= 2;
    } else if (key == "owner") {
      if (!number(value, ~0ull, v)) return false;
      m.owner = v;
      seen |= 4;
    } else if (key == "title") {
      if (value.size() > kWorkshopMaxTitle) return false;
      m.title = value;
    } else if (key == "description") {
      m.description = value;
    } else if (key == "tags") {
      if (value.size() > kWorkshopMaxTags) return false;
      m.tags = value;
    } else if (key == "file") {
      if (!validPlainFileName(value)) return false;
      m.fileName = value;
      seen |= 8;
    } else if (key == "preview") {
      // Empty means no preview. Stored names need only be plain, so names kept from before the
      // direction-mark rule still load.
      if (!value.empty() && !validPlainFileName(value)) return false;
      m.previewName = value;
    } else if (key == "size") {
      if (!number(value, kWorkshopMaxContent, v) || v == 0) return false;
      m.size = uint32_t(v);
      seen |= 16;
    } else if (key == "previewsize") {
      if (!number(value, kWorkshopMaxContent, v)) return false;
      m.previewSize = uint32_t(v);
    } else if (key == "created") {
      if (!number(value, 0xffffffffu, v)) return false;
      m.created = RTime32(v);
    } else if (key == "updated") {
      if (!number(value, 0xffffffffu, v)) return false;
      m.updated = RTime32(v);
      seen |= 32;
    } else if (key == "revision") {
      if (!number(value, 0x7fffffffu, v) || v == 0) return false;
      m.revision = uint32_t(v);
      seen |= 64;
    }
    // Unknown keys are skipped so that later versions stay readable.
  }
  return seen == 127;
}

}  // namespace steamlocal
