// One cipher: its key and the buffers its results are returned in.
#pragma once

#include <cstdint>
#include <string>

#include "frame/state.h"

namespace zqb {

struct Cipher {
    uint32_t key[4] = {};
    // The flat calls' results: counted strings of fixed size.
    CountedBuffer<352> tokenText;
    CountedBuffer<268> plainText;  // a block of up to 264 bytes and the zero word behind it
    bool nameSafeFlag = true;
    // The new interface's results, of any length.
    std::string result;

    Cipher();  // the built-in default key
};

}  // namespace zqb
