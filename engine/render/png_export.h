#pragma once
// The PNG writer's chunk helpers: one chunk is built in a scratch buffer and written out whole.

class tv_file;

void writeU32BE(unsigned value, tv_file& file);
void pngBeginChunk(const char* type);
void pngPutByte(unsigned char byte);
void pngPutU32(unsigned value);
void pngEndChunk(tv_file& file);
