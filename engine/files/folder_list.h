#pragma once

// Listing a disk folder into a fixed list of names (the content lists of maps, characters and
// tilesets). Regular files only, names starting with '.' skipped, sorted by name (byte order) so
// that every machine lists the same way, then capped at maxNames.
constexpr int kListedNameSize = 128;

// With withPrefix set each entry is the folder followed directly by the file name (callers pass
// folders ending in '/', such as "maps/"), else the file name alone. Names that would not fit
// 127 characters are left out rather than cut into the name of some other file. Returns the
// count; a folder that cannot be opened gives 0.
int listFolderFiles(const char* folder, int withPrefix, char (*names)[kListedNameSize], int maxNames);
