#pragma once

// The engine's zip container and the scrambled packing of files.
//
// Container: 'd', unpacked size (int32 LE), 'e', packed size P (int32 LE), 'f', P bytes of zlib
// stream, 'g' — P + 12 bytes in all.
// Packed file: the container scrambled with four key bytes, the key bytes, then "AEF1".
// Every block here is tracked memory (memory.h) that the caller frees.

// Unpacked sizes above this are refused: a damaged or hostile size must not ask for gigabytes.
constexpr int kUnpackedSizeLimit = 64 * 1024 * 1024;

// Packs data into a new container "zip: buffer comprimido"; *packedSize gets P + 12.
void* zip(const void* data, int size, int* packedSize);

// Checks and unpacks a container of blockSize bytes into a new block named
// "unzip: buffer de salida (allocationName)" (or without the parentheses when the name is null);
// *size gets the unpacked size (an empty result is a 4-byte block of size 0). A damaged container
// gives null and, when decodeError is given, its code (100-103, 200-206; see pack.cpp).
void* unzip(const void* block, int blockSize, int* size, const char* allocationName, int* decodeError);

// Scrambles data into a new block "encrypted randNumber buffer" of size + 4 + extra bytes: the
// scrambled data, then the four key bytes (drawn from t_tools::random). *scrambledSize = size + 4.
void* encryptBuffer(const void* data, int size, int* scrambledSize, int extra);

// Undoes the scramble in place over n bytes (data plus key); *size = n - 4. 0 when n < 4.
int decryptBuffer(void* block, int n, int* size);

// zip, then scramble, then the trailer; *packedSize = container size + 8.
void* packBuffer(const void* data, int size, int* packedSize);

// A block is packed exactly when it is longer than 8 bytes and ends in 'A', 'E', 'F', '1'.
bool isPackedBlock(const void* block, int size);

// Unpacks a packed block: descrambles it in place (it stays the caller's) and unzips it.
// Null when it is damaged.
void* unpackBlock(void* block, int size, int* unpackedSize, const char* allocationName, int* decodeError);
