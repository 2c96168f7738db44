#pragma once
// ALSA's own messages while SDL opens the sound device. With no sound card ALSA writes a line to
// stderr for every step of its configuration that fails. While the device opens on this thread
// they are held here instead, through ALSA's own call for a message handler: when the device opens
// after all they go to stderr as ALSA would have written them; when it does not, the caller tells
// why in one line. Before and after the open, and on other threads, ALSA writes as it always does.
#include <string>
#include <vector>

struct AlsaMessage {
  std::string place;  // "pcm.c:2666:(snd_pcm_open_noupdate)"
  std::string text;   // "Unknown PCM default"
};

// Starts holding this thread's; does nothing when the ALSA library is not there to load.
void holdAlsaMessages();
// Gives ALSA its own writer back; returns what it said meanwhile.
std::vector<AlsaMessage> releaseAlsaMessages();
// The line ALSA itself would have written to stderr.
std::string alsaLine(const AlsaMessage& message);
