// Exports of the frame: version, date, last error, reset, registration.
#include <cstddef>
#include <cstring>

#include "frame/document.h"
#include "frame/guard.h"
#include "frame/version.h"
#include "zqbdll.h"

namespace {

// A counted string as constant data: the little-endian count, then the text.
template <std::size_t N>
struct FixedCounted {
    unsigned char bytes[4 + N];
};

template <std::size_t N>
constexpr FixedCounted<N> fixedCounted(const char (&text)[N]) {
    // N includes the literal's NUL, so the count is N - 1: "1.2" has N = 4 and gives 03 00 00 00,
    // then the three characters and the NUL.
    FixedCounted<N> counted{};
    for (std::size_t i = 0; i < 4; ++i) counted.bytes[i] = static_cast<unsigned char>((N - 1) >> (8 * i));
    for (std::size_t i = 0; i < N; ++i) counted.bytes[4 + i] = static_cast<unsigned char>(text[i]);
    return counted;
}

constexpr auto kVersion = fixedCounted(ZQB_VERSION_TEXT);
constexpr auto kDate = fixedCounted(ZQB_VERSION_DATE);

}  // namespace

extern "C" {

// Points behind the four count bytes, into constant data that lives as long as the library.
const char *ZQB_CALL ZQB_getVersion(void) { return reinterpret_cast<const char *>(kVersion.bytes + 4); }

const char *ZQB_CALL ZQB_getDate(void) { return reinterpret_cast<const char *>(kDate.bytes + 4); }

const char *ZQB_CALL ZQB_getLastError(void) {
    zqb::CountedBuffer<zqb::kTextBufferSize> &error = zqb::state().errorText;
    // The count is measured only now, because reportError writes the text without it.
    return error.publish(static_cast<uint32_t>(std::strlen(error.text())));
}

zqb_flag ZQB_CALL ZQB_reset(void) {
    zqb::LibraryState &s = zqb::state();
    // With no document loaded nothing is touched, and the result is still 1.
    if (s.docLoaded) {
        s.docLoaded = false;
        s.docText = zqb::DocText();
        s.highBytes = zqb::HighByteRecord();
        // Swapping with an empty vector frees the memory; clear() would keep the capacity.
        std::vector<unsigned char>().swap(s.streamText);
        zqb::dropMatchesFrom(0);
    }
    return 1;
}

int32_t ZQB_CALL DllRegisterServer(void) { return 1; }

int32_t ZQB_CALL DllUnregisterServer(void) { return 1; }

}  // extern "C"

// Copies nothing: the target keeps what it had.
CZQBDLL &CZQBDLL::operator=(const CZQBDLL &) { return *this; }
