#pragma once
// Inflation of compressed texture records, in fixed 8 KiB pieces.

class tv_file;

constexpr int inflatePiece = 8192;

// Inflates the next packedSize bytes of the file into a stack buffer, only counting the bytes
// produced (stopping once they pass limit); leaves the file after the packed data. Corrupt or
// mis-sized streams end the program with the same messages as the real inflation.
long long inflateCount(tv_file& file, int packedSize, long long limit);
