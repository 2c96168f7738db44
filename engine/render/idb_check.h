#pragma once
// Walks an IDB file from the current position and ends the program with a message naming the bank
// when any count, size or index could not be honoured. The reader calls it first, so that a
// damaged bank never reaches the record, an allocation of its own or a copy.
//
// Compressed textures can only be checked by inflating them; the walk keeps what it inflated in
// `inflated` (one entry per texture, null for raw ones; red and blue already swapped) so that the
// reader does not inflate them again. When the walk fails it gives those blocks back before the program is ended.
// Without keepPixels the streams are inflated only to be checked and `inflated` holds nulls: for
// textures that stay packed until they are first drawn.
#include <string>
#include <vector>

class tv_file;

void checkIdbFile(tv_file& file, const char* bankName, std::vector<unsigned char*>& inflated, bool keepPixels = true);

// The same walk without ending the program: false with the message in `failure`, the file back
// where it was and nothing kept. Safe on any thread (the bank prefetch runs it on workers).
bool walkIdbFile(tv_file& file, const char* bankName, std::vector<unsigned char*>& inflated, std::string& failure,
                 bool keepPixels = true);

// Worst case of zlib's deflate: no stream inflates to more than about 1,032 times its size.
constexpr long long maxInflateRatio = 1032;
