// Serial numbers for new Ogg streams.
#pragma once

#include <cstdint>

// The plug-in's own generator, seeded with the clock's seconds: streams started within the
// same second share a serial, and the host's random generator is never disturbed.
int streamSerialFor(int64_t seconds);
