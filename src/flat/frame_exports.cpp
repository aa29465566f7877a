// Exports of the frame: version, date, last error, reset, registration.
#include <cstring>

#include "flat/flat_state.h"
#include "frame/document.h"
#include "frame/version.h"
#include "zqbdll.h"

namespace {

// A counted string as constant data: the count in front of the text.
template <std::size_t N>
struct FixedCounted {
    // N counts the closing NUL of the literal, so this holds four count bytes, the text and its
    // NUL.
    unsigned char bytes[4 + N] = {};
};

template <std::size_t N>
constexpr FixedCounted<N> fixedCounted(const char (&text)[N]) {
    FixedCounted<N> counted;
    // The count leaves out the NUL and is stored lowest byte first. For "1.2", N is 4, so the
    // bytes are 3, 0, 0, 0, then the text.
    for (std::size_t b = 0; b < 4; ++b) counted.bytes[b] = static_cast<unsigned char>((N - 1) >> (8 * b));
    for (std::size_t i = 0; i < N; ++i) counted.bytes[4 + i] = static_cast<unsigned char>(text[i]);
    return counted;
}

constexpr auto kVersion = fixedCounted(zqb::kVersionText);
constexpr auto kDate = fixedCounted(zqb::kDateText);

}  // namespace

extern "C" {

// Points behind the count: a C caller reads a plain string, while the four bytes in front give its
// length.
const char *ZQB_CALL ZQB_getVersion(void) { return reinterpret_cast<const char *>(kVersion.bytes + 4); }

const char *ZQB_CALL ZQB_getDate(void) { return reinterpret_cast<const char *>(kDate.bytes + 4); }

const char *ZQB_CALL ZQB_getLastError(void) {
    zqb::CountedBuffer<zqb::kTextBufferSize> &error = zqb::flatDocument().errorText;
    // Measured anew at each call, so the count passed on fits the text that errorText holds now.
    return error.publish(static_cast<uint32_t>(std::strlen(error.text())));
}

zqb_flag ZQB_CALL ZQB_reset(void) {
    zqb::closeDocument(zqb::flatDocument());
    return 1;
}

int32_t ZQB_CALL DllRegisterServer(void) { return 1; }

int32_t ZQB_CALL DllUnregisterServer(void) { return 1; }

}  // extern "C"

// Copies nothing: assignment leaves the object as it was.
CZQBDLL &CZQBDLL::operator=(const CZQBDLL &) { return *this; }
