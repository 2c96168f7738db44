/*
 * forEachContentCandidate walks either the Workshop items or the shared file list that a Cloud or
 * disk listing fills first, copying each name into a 192-byte buffer before handing it to take;
 * other sources give nothing. saveContentFile writes into a 64 KiB memory block and hands it
 * packed to cloudWrite. Every table entry is checked for null before it is called.
 */
#pragma once
// The template part of content_storage.h.

#include <cstdio>

#include "engine/files/file.h"
#include "engine/memory/memory.h"

template <class Take>
void forEachContentCandidate(int source, const char* folderPrefix, const char* suffix, Take take)
{
    if (source == CONTENT_SOURCE_WORKSHOP) {
        // A missing entry counts as no items.
        const int n = contentStorage.countWorkshopItems ? contentStorage.countWorkshopItems(suffix) : 0;
        for (int i = 0; i < n; i++) {
            const char* item = contentStorage.getWorkshopItem ? contentStorage.getWorkshopItem(i, suffix) : nullptr;
            if (!item)
                continue;
            char name[192];
            // A name too long for the buffer would be cut into some other name: leave it out.
            if (std::snprintf(name, sizeof name, "workshop/%s", item) >= int(sizeof name))
                continue;
            // take gets a pointer to this local buffer, valid only during the call.
            if (!take(static_cast<const char*>(name)))
                return;
        }
        return;
    }
    if (source == CONTENT_SOURCE_CLOUD) {
        if (contentStorage.listCloudFiles)
            contentStorage.listCloudFiles(folderPrefix);
    } else if (source == CONTENT_SOURCE_DISK) {
        if (contentStorage.listFolder)
            contentStorage.listFolder(folderPrefix);
    } else {
        return;
    }
    if (!contentStorage.getListedFile)
        return;
    // The list is filled once above; the walk ends at the first null name.
    for (int i = 0;; i++) {
        const char* listed = contentStorage.getListedFile(i, suffix);
        if (!listed)
            return;
        char name[192];
        if (std::snprintf(name, sizeof name, "%s", listed) >= int(sizeof name))
            continue;
        if (!take(static_cast<const char*>(name)))
            return;
    }
}

template <class Write>
int saveContentFile(const char* folder, const char* name, Write write)
{
    constexpr int scratchBytes = 65536;
    char cloudName[256];
    // A null name, or a "folder/name" of 256 bytes or more, fails before anything is allocated.
    if (!name || std::snprintf(cloudName, sizeof cloudName, "%s/%s", folder, name) >= int(sizeof cloudName))
        return 0;
    void* buffer = memAlloc(scratchBytes, "buffer para salvar partida", 1);
    tv_file file;
    file.openForWrite(buffer, scratchBytes);
    write(file);
    // The size is the number of bytes write put into the block, taken before closing.
    const int size = file.size();
    file.close();
    if (!contentStorage.cloudWrite) {
        // Nothing consumes the block here, so it is freed before failing.
        memFree(buffer);
        return 0;
    }
    // The packed write consumes the buffer, whatever its result.
    return contentStorage.cloudWrite(cloudName, buffer, size, 1) ? 1 : 0;
}
