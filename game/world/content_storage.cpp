#include "game/world/content_storage.h"

#include "engine/files/file.h"
#include "engine/files/folder_list.h"
#include "engine/memory/memory.h"

#include <cstring>

namespace {

constexpr int LISTED_MAX = 256;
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

int noWorkshopItems() { return 0; }
const char* noWorkshopItem(int) { return nullptr; }

bool sameLetter(char a, char b) { return a == b || a - b == 32 || b - a == 32; }

} // namespace

bool nameEndsWith(const char* name, const char* suffix)
{
    if (!name || !suffix)
        return false;
    const size_t n = std::strlen(name), s = std::strlen(suffix);
    if (n <= s)
        return false;
    for (size_t i = 0; i < s; i++)
        if (!sameLetter(name[n - s + i], suffix[i]))
            return false;
    return true;
}

void copyListField(char* dest, int maxChars, const char* field, int fieldSize)
{
    int n = 0;
    while (n < maxChars && n < fieldSize && field[n])
        n++;
    std::memcpy(dest, field, n);
    dest[n] = 0;
}

int defaultListFolder(const char* folder)
{
    listedCount = listFolderFiles(folder, 1, listedNames, LISTED_MAX);
    return listedCount;
}

const char* defaultGetListedFile(int n, const char* suffix)
{
    if (n < 0 || n >= listedCount)
        return nullptr;
    for (int i = 0; i < listedCount; i++)
        if (nameEndsWith(listedNames[i], suffix ? suffix : "") && n-- == 0)
            return listedNames[i];
    return nullptr;
}

t_contentStorage defaultContentStorage()
{
    t_contentStorage s;
    s.cloudRead = noCloudRead;
    s.cloudWrite = noCloudWrite;
    s.listCloudFiles = noCloudList;
    s.listFolder = defaultListFolder;
    s.getListedFile = defaultGetListedFile;
    s.countWorkshopItems = noWorkshopItems;
    s.getWorkshopItem = noWorkshopItem;
    return s;
}

t_contentStorage contentStorage = defaultContentStorage();

int openContentFile(tv_file& file, const char* name, int source)
{
    if (!name)
        return 0;
    if (source == CONTENT_SOURCE_DISK)
        return file.openForRead(name);
    return contentStorage.cloudRead && contentStorage.cloudRead(name, file) ? 1 : 0;
}
