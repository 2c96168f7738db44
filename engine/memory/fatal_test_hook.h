#pragma once
// For tests: make fatalError throw a FatalErrorThrown carrying its text instead of ending the
// program.

#include <string>
#include <utility>

#include "engine/memory/fatal.h"

struct FatalErrorThrown {
  std::string text;
};

inline void throwFatalError(const char* text) { throw FatalErrorThrown{text}; }

inline void installThrowingFatalHook() { setFatalErrorHook(&throwFatalError); }

// Runs fn and returns the text of the fatal error it raised, or "<no fatal error>".
template <class Fn>
std::string fatalTextOf(Fn&& fn) {
  try {
    std::forward<Fn>(fn)();
  } catch (const FatalErrorThrown& e) {
    return e.text;
  }
  return "<no fatal error>";
}
