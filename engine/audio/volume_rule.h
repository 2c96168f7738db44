#pragma once

// Attenuation in hundredths of a decibel for a channel volume v (0 to 1) under the master volume:
// linear from -18 dB at full volume down to about -60 dB, silent when either is 0.
inline int attenuationFor(float volume, float masterVolume) {
  if (volume == 0.0f || masterVolume == 0.0f) return -10000;
  float gain = volume * masterVolume;
  return static_cast<int>((gain * 100.0f - 100.0f) * 60.0f);
}
