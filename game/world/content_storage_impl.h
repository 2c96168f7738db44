#pragma once
// The template part of content_storage.h.

#include <cstdio>

template <class Take>
void forEachContentCandidate(int source, const char* folderPrefix, const char* suffix, Take take)
{
    if (source == CONTENT_SOURCE_WORKSHOP) {
        const int n = contentStorage.countWorkshopItems ? contentStorage.countWorkshopItems(suffix) : 0;
        for (int i = 0; i < n; i++) {
            const char* item = contentStorage.getWorkshopItem ? contentStorage.getWorkshopItem(i, suffix) : nullptr;
            if (!item)
                continue;
            char name[192];
            // A name too long for the buffer would be cut into some other name: leave it out.
            if (std::snprintf(name, sizeof name, "workshop/%s", item) >= int(sizeof name))
                continue;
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
