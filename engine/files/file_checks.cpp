/*
 * Checks of the file record's state, called before operations. Each one returns 1 when the state
 * allows the call and otherwise ends the program through fatalError, so a caller never sees a 0
 * result.
 */
#include "engine/files/file.h"
#include "engine/memory/fatal.h"

int tv_fileRecord::checkOpened() {
  if (!open) fatalError("Attemting to access a non-opened file");
  return 1;
}

int tv_fileRecord::checkDisk() {
  if (isBuffer) fatalError("using buffer function for disk file");
  return 1;
}

int tv_fileRecord::checkBuffer() {
  if (!isBuffer) fatalError("using disk function for buffer file");
  return 1;
}

int tv_fileRecord::checkRead() {
  if (!readMode) fatalError("Attemting to read in file opened for write");
  return 1;
}

int tv_fileRecord::checkWrite() {
  if (readMode) fatalError("Attemting to write in file opened for read");
  return 1;
}

void tv_fileRecord::checkNotOpen() {
  if (open) fatalError("file already opened");
}
