#pragma once
// Starting SDL's video side. X11 is chosen in code: Debian's GLEW loads its entry points
// through GLX, which a Wayland surface would not give it.

namespace video {

// True once video is up (started on first use, kept until the process ends so that sound and
// video survive a window re-creation). False with no display; reason() tells why.
bool startVideo();
const char* reason();

}  // namespace video
