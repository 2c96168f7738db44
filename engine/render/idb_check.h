#pragma once
// Walks an IDB file from the current position without allocating anything, and ends the program
// with a message naming the bank when any count, size or index could not be honoured. The reader
// calls it first, so that a damaged bank never reaches an allocation or a copy.

class tv_file;

void checkIdbFile(tv_file& file, const char* bankName);

// Worst case of zlib's deflate: no stream inflates to more than about 1,032 times its size.
constexpr long long maxInflateRatio = 1032;
