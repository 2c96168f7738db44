#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/audio/ogg_file.h"
#include "engine/audio/sound_channel.h"
#include "sys/sound/sound_buffer.h"

struct VRXAudioCommand;
class VRXSound;

// One of the 8 streaming channels: an Ogg file decoded piecewise by the audio thread into a ring
// of two halves of H bytes (one second each) that plays looping.
class VRXPlayerChannel {
 public:
  void pause();
  void resume();
  void stop();   // back to the start of the ring
  void start();  // plays, unless a stop arrived while the channel was pending
  void setVolume(float volume, float masterVolume);
  void release();  // the buffer, and the file and decoder when open
  void closeFile();

  // Opens the command's sound for a new stream; the state stays pending.
  bool PlaySetup(const VRXAudioCommand& command, const VRXSound& sound);
  // The first half of the ring, filled from the start of the stream.
  bool DSBufferInit();
  // Refills one half when less than half a second is queued; false once the data had ended.
  bool PlayManage();
  // True while the last data written still plays.
  bool checkEnd();

  uint8_t reserved0 = 0;
  uint8_t active = 0;
  int soundId = 0;
  int playNumber = 0;
  int reserved1 = 0;
  int priority = 0;
  float volume = 0;
  int loops = 0;  // repeats left: -1 endless
  int channels = 0;
  int rate = 0;
  int frames = 0;
  int reserved2 = 0;
  int state = CHANNEL_UNUSED;
  int stopRequested = 0;
  SoundBuffer* buffer = nullptr;
  OggVorbis_File decoder = {};
  FILE* file = nullptr;
  int fileOpen = 0;
  uint32_t halfSize = 0;  // H
  bool dataEnded = false;
  int lastRead = 0;
  uint32_t filled = 0;
  int bitstream = 0;
  uint32_t totalWritten = 0;
  uint32_t playCursor = 0;
  uint32_t writePos = 0;  // W, where the next refill starts
  uint32_t queued = 0;
  SoundLock lock;
  bool tailWrapPending = false;
  uint32_t previousCursor = 0;
  uint32_t wraps = 0;

 private:
  void updateCursor();
  // Decodes into [to, to + bytes), looping the stream as its loop count allows; returns the bytes.
  uint32_t decodeInto(uint8_t* to, uint32_t bytes);
};
