/*
 * Each method appends to b and returns the same object, so a test can chain calls to lay out a
 * file field by field in the order written.
 */
#pragma once
// A little-endian byte writer for hand-made files.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct Bytes {
    std::vector<uint8_t> b;
    // Copies exactly four bytes from t, so t must hold at least four.
    Bytes& tag(const char* t) { return raw(t, 4); }
    Bytes& i32(int v)
    {
        // Lowest byte first: 0x01020304 gives 04 03 02 01, and a negative value gives its
        // two's-complement bytes.
        for (int k = 0; k < 4; k++)
            b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
        return *this;
    }
    Bytes& u8(int v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& raw(const void* p, size_t n)
    {
        const size_t at = b.size();
        b.resize(at + n);
        if (n)
            std::memcpy(b.data() + at, p, n);
        return *this;
    }
    Bytes& fill(int value, size_t n)
    {
        b.insert(b.end(), n, uint8_t(value));
        return *this;
    }
    // A zero-padded text field of this size (cut if longer).
    Bytes& text(const char* s, size_t field)
    {
        std::vector<uint8_t> f(field, 0);
        std::memcpy(f.data(), s, std::min(field, std::strlen(s)));
        return raw(f.data(), field);
    }
};
