#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// tv_file: the engine's one file object. The same record is either a memory file (the
// operations of tv_bufferFile) or a disk file (those of tv_fileHard); the tv_file operations
// check the state and dispatch on the kind. Typed values are little endian. Files are locals:
// open, read or write, close before the object goes out of scope. Main thread only.
//
// Misuse (wrong kind, wrong mode, not open, already open, destroyed while open) is a programming
// error and ends the program through fatalError. Data errors are soft: short reads, 0 results.

// The record's fields and its state checks, shared by both sides.
class tv_fileRecord {
 public:
  FILE* handle = nullptr;        // the open disk stream (disk files only)
  char name[1024] = {};          // shown by the still-open message; the file layer leaves it empty
  int readMode = 0;              // 1 opened for reading, 0 for writing
  int open = 0;
  const char* subFolder = nullptr;  // application-data sub-folder; not copied, must outlive the file
  uint8_t* start = nullptr;      // memory block
  uint8_t* cursor = nullptr;
  uint8_t* end = nullptr;        // reading: end of the data; writing: furthest byte written
  int capacity = 0;              // bytes in the block
  int owns = 0;                  // the file allocated the block (tracked) and frees it on close
  int isBuffer = 0;              // 1 memory file, 0 disk file

  // A disk file open for writing writes a temporary file beside its name; close renames it over
  // the name, so a reader never sees a half-written file and a crash leaves the old one intact.
  std::string writeTarget;
  std::string writeTemp;

  int checkOpened();
  int checkDisk();
  int checkBuffer();
  int checkRead();
  int checkWrite();

 protected:
  void checkNotOpen();  // every open operation
};

// The memory side.
class tv_bufferFile : public tv_fileRecord {
 public:
  // Opens over the caller's block (which stays the caller's unless owns is set afterwards).
  // Clears the whole record first, subFolder included. Null block or negative size: 0.
  int openForRead(void* block, int size);
  // Opens for writing over the caller's block, or over a new zero-filled tracked block when
  // block is null (then owned). Capacity <= 0: 0. Grows in steps of 256 KiB when written past.
  int openForWrite(void* block, int capacity);
  int read(void* dest, int n);          // copies what is left, up to n; returns the count
  int write(const void* src, int n);    // returns n
  void seek(int pos);                   // positions are clamped to [0, data size]
  void seekFromEnd(int n);
  int tell();
  int rewind();
  int eof();
  // Replaces the contents by their packed form (see pack.h). The old block is freed (it need not
  // have been owned: a cloud write hands its block over this way); the file owns the packed one.
  int pack();
  int close();
};

// The disk side.
class tv_fileHard : public tv_bufferFile {
 public:
  // Opens a plain name for reading. Anything but a regular file (a folder, a FIFO) fails at once.
  int openForRead(const char* name);
  // Opens for writing. With a sub-folder set, falls back to the application-data folder when the
  // plain name cannot be created. The data lands under the name only when close succeeds.
  int openForWrite(const char* name);
  int close();  // 1 when every byte reached the disk and the file replaced the name
  int read(void* dest, int n);        // 1 when all n bytes were read
  int write(const void* src, int n);  // 1 when all n bytes were written
  void seek(int pos);
  void seekFromEnd(int n);
  int tell();
  int rewind();
  int eof();

  static bool exists(const char* name);
  // The application-data root: $XDG_DATA_HOME, or ~/.local/share; made (mode 0700) once.
  static void initAppDataPath();
  static const char* appDataRoot();  // "" when no root could be found
  // Where a file of the sub-folder lives: the plain name when the current folder is writable,
  // else root/subFolder/name (folders created as needed). Copied into out (returns out), or a new
  // tracked copy when out is null. Null when the name cannot be composed without truncation.
  static char* getAppDataFilename(const char* name, const char* subFolder, char* out, int capacity);
  // Whether the current folder can be written; tests inject their own answer. Null restores the
  // real probe (a uniquely named file created and removed at once).
  using WritableProbe = bool (*)();
  static void setWritableProbe(WritableProbe probe);

  // Whole-file load into new tracked memory that the caller frees (4 bytes for an empty file);
  // null when the file cannot be read. The file object must be closed.
  void* loadAll(const char* name, int* size);
  // Whole-file save; 1 when the data was written and closed, else 0 (the old file is kept).
  int saveAll(const char* name, const void* data, int size);
};

class tv_file : public tv_fileHard {
 public:
  tv_file() = default;
  ~tv_file();
  tv_file(const tv_file&) = delete;
  tv_file& operator=(const tv_file&) = delete;

  // The memory and disk opens are told apart by their arguments.
  using tv_bufferFile::openForWrite;
  using tv_fileHard::openForWrite;
  using tv_bufferFile::openForRead;
  // Loads a whole disk file (through the application-data name when subFolder is set) and opens
  // it as a memory file for reading; a packed file is unpacked on the way. 0 when the file cannot
  // be read or is damaged.
  int openForRead(const char* name);

  void setFolder(const char* folder);
  int close();

  int read(void* dest, int n);
  int write(const void* src, int n);
  void seek(int pos);
  void seekFromEnd(int n);
  int tell();
  int rewind();
  int eof();
  int size();  // data size; the position is kept

  void writeInt(int32_t v);
  void writeShort(int v);
  void writeByte(int v);
  void writeTag(const char* tag);
  // Typed reads give 0 unless all their bytes were read.
  int32_t readInt();
  float readFloat();
  int16_t readShort();
  int8_t readByte();
  int checkTag(const char* tag);  // 1 when the next four bytes are the tag; never fatal

  // Unpacks a packed block in memory (consumed) into a new tracked block and updates *size. A
  // block that is not packed comes back unchanged. A damaged packed block gives null (the block
  // is freed and *size set to 0).
  static void* unencrypt(void* block, int* size);

 private:
  bool readAll(void* dest, int n);
};
