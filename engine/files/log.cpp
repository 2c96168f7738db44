/*
 * Appends lines to in-memory logs under one shared lock, and after each line rewrites the whole
 * log file through tv_file::saveAll. The buffer is allocated at 1024 bytes on the first line and
 * grown through tools.checkList as lines are added. release frees it and resets the counters.
 */
#include "engine/files/log.h"

#include <cstring>
#include <mutex>

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/util/tools.h"

t_log logInitGame;
t_log logParams;

namespace {
// One lock for all logs; always taken before the tracker's own lock (add allocates under it).
std::mutex logLock;
}  // namespace

void t_log::release() {
  if (buffer) memFree(buffer, 0);
  buffer = nullptr;
  capacity = 0;
  length = 0;
}

void t_log::add(const char* text, const char* fileName, const char* subFolder) {
  std::lock_guard<std::mutex> lock(logLock);
  // A null text still adds an empty line (just CR LF).
  if (text == nullptr) text = "";
  if (buffer == nullptr) {
    capacity = 1024;
    buffer = static_cast<char*>(memAlloc(capacity, "buffer log", 1));
    length = 0;
  }
  int n = static_cast<int>(std::strlen(text));
  void* block = buffer;
  tools.checkList(&block, length + n + 2, &capacity, 1024);
  buffer = static_cast<char*>(block);
  std::memcpy(buffer + length, text, static_cast<size_t>(n));
  buffer[length + n] = 13;
  buffer[length + n + 1] = 10;
  length += n + 2;
  buffer[length] = 0;

  // A fresh file object for each line, so saveAll always starts on a closed file; the lock keeps
  // two lines from rewriting the file at once.
  tv_file file;
  file.setFolder(subFolder);
  file.saveAll(fileName, buffer, length);
}
