// The plug-in's extension text; its address also marks the records this plug-in made.
#pragma once

extern const char kVorbisExtension[];
