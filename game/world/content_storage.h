#pragma once
// Where user content (maps, tilesets, characters) is read from and written to: the Steam Cloud,
// the downloaded Workshop items (kept in the Cloud under "workshop/") and the folders beside the
// program. The engine's Steam services own all of them; the world code reaches them through this
// table, so that tests can put an in-memory Cloud in their place.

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
    // Downloaded Workshop items whose names end in the suffix, and the n-th of them (or null).
    int (*countWorkshopItems)(const char* suffix);
    const char* (*getWorkshopItem)(int n, const char* suffix);
};

// The engine's Steam services (tv_gaming); the table in use from the start.
extern t_contentStorage contentStorage;
t_contentStorage steamContentStorage();

// A table without a Cloud or Workshop (reads find nothing, writes fail); disk folders are listed
// into a list of its own.
t_contentStorage offlineContentStorage();
int offlineListFolder(const char* folder);
const char* offlineGetListedFile(int n, const char* suffix);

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

// Saves a small content file (a tileset, a character) packed into the Cloud as "folder/name":
// write(file) fills a 64 KiB memory file. 1 on success; 0 when the name does not fit or the
// write fails.
template <class Write>
int saveContentFile(const char* folder, const char* name, Write write);

#include "game/world/content_storage_impl.h"
