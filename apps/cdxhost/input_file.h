// The input of decode and info, read once however many readers it has: the plug-in's decoder and
// cdxhost's own readings of the pages all open it by one name. A regular file is opened once and
// every reader opens that open file (the same file, even if its name goes to another meanwhile);
// anything else - a pipe, a terminal, a device - is read to its end into an anonymous memory file
// first, which every reader then reads from its start. Nothing is written to the disk.
#pragma once

#include <string>

struct InputFile {
  std::string path;  // the name every reader opens
  int held = -1;

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // False with a message that names the input as given.
  bool open(const std::string& name, std::string& error);
};
