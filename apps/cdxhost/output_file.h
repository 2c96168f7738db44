// Output files written as the game's own writers write theirs: under a temporary name beside
// the target, renamed over it only once complete and on the disk. A failed write (a full disk)
// or a killed run leaves the old file as it was; a run stopped by a signal to end it removes its
// temporary file too (stop_signals.h), and one killed outright leaves it to the next writer's sweep. A symbolic link is written through: the file
// it leads to is replaced, the link stays. A file that exists keeps its permissions (and its
// owner can write it).
#pragma once

#include <sys/types.h>

#include <string>

struct OutputFile {
  std::string target;
  std::string temp;  // empty once committed or abandoned
  int held = -1;     // the temporary file's descriptor, whose lock marks it as being written

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { abandon(); }

  // Makes the temporary file beside the file path leads to, with that file's permissions or,
  // for a new file, newFileMode; false with a message.
  bool begin(const std::string& path, mode_t newFileMode, std::string& error);
  // Syncs the temporary file and renames it over the target; false with a message.
  bool commit(std::string& error);
  void abandon();
};

// True when both names lead to one existing file (the same device and inode), whatever the names.
bool sameFile(const std::string& a, const std::string& b);
