#pragma once
// Where user content (maps, tilesets, characters) is read from and written to: the Steam Cloud,
// the downloaded Workshop items (kept in the Cloud under "workshop/") and the folders beside the
// program. The Steam services object owns the Cloud and the Workshop list; the world code reaches
// them only through this table, which start-up points at them. Until it does, the Cloud answers
// "no such file" and lists nothing, and the disk folders are listed from the disk.

class tv_file;

constexpr int CONTENT_SOURCE_WORKSHOP = 0;
constexpr int CONTENT_SOURCE_CLOUD = 1;
constexpr int CONTENT_SOURCE_DISK = 2;

struct t_contentStorage {
    // Reads a Cloud file into the closed file, which is then an open memory file owning its block
    // (packed files unpacked). False when there is no such file.
    bool (*cloudRead)(const char* name, tv_file& file);
    // Writes a block to the Cloud. With pack set the block is packed first and consumed (freed)
    // whatever the result; without it the block stays the caller's.
    bool (*cloudWrite)(const char* name, void* data, int size, int pack);
    // Fills the shared file list with the Cloud names that begin with the prefix; the count.
    int (*listCloudFiles)(const char* prefix);
    // Fills the shared file list from a disk folder (names with the folder in front); the count.
    int (*listFolder)(const char* folder);
    // The n-th name of the file list that ends in the suffix (letters folded), or null.
    const char* (*getListedFile)(int n, const char* suffix);
    int (*countWorkshopItems)();
    const char* (*getWorkshopItem)(int index);  // the item's file name, or null
};

extern t_contentStorage contentStorage;

// The table as it is before start-up connects the Steam services (also what tests start from).
t_contentStorage defaultContentStorage();

// The file list used by the default table; the Steam services keep their own.
int defaultListFolder(const char* folder);
const char* defaultGetListedFile(int n, const char* suffix);

// Whether a name ends in the suffix, letters compared without case (equal or 32 apart, as the
// file list compares them). A name not longer than the suffix never matches.
bool nameEndsWith(const char* name, const char* suffix);

// A list entry's text: at most maxChars characters of a fixed-size field, terminated. The field
// need not hold a terminator (it is then taken whole, up to maxChars).
void copyListField(char* dest, int maxChars, const char* field, int fieldSize);

// Opens a content file for reading by source: the disk for CONTENT_SOURCE_DISK, the Cloud for the
// others. 1 on success.
int openContentFile(tv_file& file, const char* name, int source);

// Gathers the candidate names of a content list (Workshop items read as "workshop/%s", Cloud
// names under folderPrefix, disk folder folderPrefix with the folder in front), keeping only names
// ending in suffix, and calls take(name) for each in list order until it returns false.
template <class Take>
void forEachContentCandidate(int source, const char* folderPrefix, const char* suffix, Take take);

#include "game/world/content_storage_impl.h"
