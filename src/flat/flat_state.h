// The flat exports' process-wide state: one document with the flat rules and
// one cipher, made on first use (safely, whatever thread comes first).
#pragma once

#include <atomic>

#include "crypto/cipher.h"
#include "frame/state.h"

namespace zqb {

// The flat document once it is made, null before: zero-initialized, so it
// holds null before any initializer runs, a host's own static ones too.
// Every flat call asks for the document: in line, that is one load.
extern std::atomic<Document *> madeFlatDocument;
Document &makeFlatDocument();

inline Document &flatDocument() {
    Document *made = madeFlatDocument.load(std::memory_order_acquire);
    return made ? *made : makeFlatDocument();
}

Cipher &flatCipher();

// Back to the values the library has right after it is loaded (tests only).
void resetFlatState();

}  // namespace zqb
