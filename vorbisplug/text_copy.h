// How every text result crosses to the host.
#pragma once

// With a null destination: the text's length. Otherwise copies at most capacity - 1 characters,
// always terminates, and returns the count copied; a capacity of 0 (or less) writes nothing.
int copyTruncated(char* out, int capacity, const char* text);
