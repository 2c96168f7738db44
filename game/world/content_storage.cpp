/*
 * Builds the two storage tables: one forwards each call to the engine's gaming service, and the
 * offline one finds no Cloud or Workshop files while listing disk folders into this file's own
 * name list. contentStorage starts as the Steam table. openContentFile reads the disk directly for
 * CONTENT_SOURCE_DISK and goes through the table's cloudRead for the other sources.
 */
#include "game/world/content_storage.h"

#include "engine/files/file.h"
#include "engine/files/folder_list.h"
#include "engine/memory/memory.h"
#include "engine/steam/gaming.h"
#include "engine/steam/workshop.h"

#include <cstring>

namespace {

constexpr int LISTED_MAX = 256;
// Filled by offlineListFolder, emptied by noCloudList and read by offlineGetListedFile, so an
// offline Cloud listing also wipes a previous folder listing.
char listedNames[LISTED_MAX][kListedNameSize];
int listedCount = 0;

bool noCloudRead(const char*, tv_file&) { return false; }

bool noCloudWrite(const char*, void* data, int, int pack)
{
    // A packed write consumes the block even when it fails.
    if (pack)
        memFree(data, 0);
    return false;
}

int noCloudList(const char*)
{
    listedCount = 0;
    return 0;
}

int noWorkshopItems(const char*) { return 0; }
const char* noWorkshopItem(int, const char*) { return nullptr; }

} // namespace

// Copies up to the first terminator, maxChars or fieldSize, whichever comes first; dest needs
// maxChars + 1 bytes. Example: "Hero" in a 32-byte field with maxChars 29 gives four characters
// and a terminator.
void copyListField(char* dest, int maxChars, const char* field, int fieldSize)
{
    int n = 0;
    while (n < maxChars && n < fieldSize && field[n])
        n++;
    std::memcpy(dest, field, n);
    dest[n] = 0;
}

int offlineListFolder(const char* folder)
{
    listedCount = listFolderFiles(folder, 1, listedNames, LISTED_MAX);
    return listedCount;
}

const char* offlineGetListedFile(int n, const char* suffix)
{
    if (n < 0 || n >= listedCount)
        return nullptr;
    // n counts only matching names: of "a.chr", "b.map", "c.chr" with suffix "chr", n = 1 gives
    // "c.chr". A null suffix is treated as an empty one.
    for (int i = 0; i < listedCount; i++)
        if (nameEndsWith(listedNames[i], suffix ? suffix : "") && n-- == 0)
            return listedNames[i];
    return nullptr;
}

t_contentStorage offlineContentStorage()
{
    t_contentStorage s;
    s.cloudRead = noCloudRead;
    s.cloudWrite = noCloudWrite;
    s.listCloudFiles = noCloudList;
    s.listFolder = offlineListFolder;
    s.getListedFile = offlineGetListedFile;
    s.countWorkshopItems = noWorkshopItems;
    s.getWorkshopItem = noWorkshopItem;
    return s;
}

t_contentStorage steamContentStorage()
{
    t_contentStorage s;
    s.cloudRead = [](const char* name, tv_file& file) { return gaming.cloudRead(name, &file); };
    s.cloudWrite = [](const char* name, void* data, int size, int pack) { return gaming.cloudWrite(name, data, size, pack); };
    s.listCloudFiles = [](const char* prefix) { return gaming.listCloudFiles(prefix); };
    s.listFolder = [](const char* folder) { return gaming.listFolder(folder, 1); };
    s.getListedFile = [](int n, const char* suffix) { return gaming.getListedFile(n, suffix); };
    s.countWorkshopItems = [](const char* suffix) { return gaming.countWorkshopItems(suffix); };
    s.getWorkshopItem = [](int n, const char* suffix) { return gaming.getWorkshopItem(n, suffix); };
    return s;
}

t_contentStorage contentStorage = steamContentStorage();

int openContentFile(tv_file& file, const char* name, int source)
{
    if (!name)
        return 0;
    if (source == CONTENT_SOURCE_DISK)
        return file.openForRead(name);
    // A table without cloudRead fails the open.
    return contentStorage.cloudRead && contentStorage.cloudRead(name, file) ? 1 : 0;
}
