// A move of bytes for the short runs of the hot paths (between two tags, the
// pieces of a new group's text): pieces held in registers instead of a
// library call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zqb {

// A first and a last piece of one size, both read before either is
// written: they move from that size up to twice it.
template <class Piece>
inline void moveFirstAndLast(char *dst, const char *src, std::size_t n) {
    Piece first, last;
    std::memcpy(&first, src, sizeof first);
    std::memcpy(&last, src + n - sizeof last, sizeof last);
    std::memcpy(dst, &first, sizeof first);
    std::memcpy(dst + n - sizeof last, &last, sizeof last);
}

// Moves n bytes from src to dst as memmove does (the ranges may overlap, in
// either direction): below 64 bytes every piece is read before any is
// written, the pieces overlapping one another where n is no multiple of
// their size. The shortest runs, the most common, are tested for first.
inline void moveBytes(char *dst, const char *src, std::size_t n) {
    const auto load = [](const char *at, auto &piece) { std::memcpy(&piece, at, sizeof piece); };
    const auto store = [](char *at, const auto &piece) { std::memcpy(at, &piece, sizeof piece); };
    if (n < 4) {
        if (n == 0) return;
        // One to three bytes: the first, the middle and the last cover them.
        const char a = src[0], b = src[n / 2], c = src[n - 1];
        dst[0] = a;
        dst[n / 2] = b;
        dst[n - 1] = c;
    } else if (n < 8) {
        moveFirstAndLast<uint32_t>(dst, src, n);
    } else if (n < 16) {
        moveFirstAndLast<uint64_t>(dst, src, n);
    } else if (n < 64) {
        struct Piece {
            uint64_t a, b;
        } first, second, third, last;
        load(src, first);
        if (n > 32) load(src + 16, second);
        if (n > 48) load(src + 32, third);
        load(src + n - 16, last);
        store(dst, first);
        if (n > 32) store(dst + 16, second);
        if (n > 48) store(dst + 32, third);
        store(dst + n - 16, last);
    } else {
        std::memmove(dst, src, n);
    }
}

}  // namespace zqb
