/*
 * Gathers the regular file names of a folder, sorts them, then copies them, with or without the
 * folder prefix, into the caller's fixed array until maxNames entries are filled.
 */
#include "engine/files/folder_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int listFolderFiles(const char* folder, int withPrefix, char (*names)[kListedNameSize], int maxNames) {
  if (folder == nullptr || names == nullptr || maxNames <= 0) return 0;
  // An empty folder string lists the current folder.
  DIR* dir = opendir(folder[0] ? folder : ".");
  if (dir == nullptr) return 0;
  std::vector<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    // fstatat is called with flag 0, so it follows symbolic links: a link to a regular file is
    // listed.
    if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    found.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());

  int count = 0;
  for (const std::string& file : found) {
    if (count >= maxNames) break;
    int length = std::snprintf(names[count], kListedNameSize, "%s%s", withPrefix ? folder : "", file.c_str());
    // A name that does not fit is skipped without taking a slot, so the next name can still fill
    // it.
    if (length < 0 || length >= kListedNameSize) continue;
    ++count;
  }
  return count;
}
