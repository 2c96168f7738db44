#pragma once

#include <cstdio>
#include <cstdlib>

#include "engine/memory/fatal.h"

// Nothing a file holds may end the program: a fatal error here is a finding.
inline void abortOnFatal() {
  setFatalErrorHook([](const char* text) {
    std::fprintf(stderr, "fatal error on outside data: %s\n", text);
    std::abort();
  });
}
