// Numbers as cdxhost prints them.
#pragma once

#include <cstdint>
#include <string>

// value with exactly `decimals` decimals, independent of the locale.
std::string fixedText(double value, int decimals);
// "1 page", "3 pages".
std::string countText(int64_t count, const char* singular, const char* plural);
