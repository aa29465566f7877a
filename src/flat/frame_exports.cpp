// Exports of the frame: version, date, last error, reset, registration.
#include <cstring>

#include "flat/flat_state.h"
#include "frame/document.h"
#include "zqbdll.h"

namespace {

struct FixedCounted {
    unsigned char bytes[16];
};
// The count sits in front of the text, as constant data.
constexpr FixedCounted kVersion = {{7, 0, 0, 0, '3', '.', '5', '.', '1', '.', '1', 0}};
constexpr FixedCounted kDate = {{8, 0, 0, 0, '0', '3', '/', '0', '1', '/', '0', '7', 0}};

}  // namespace

extern "C" {

const char *ZQB_CALL ZQB_getVersion(void) { return reinterpret_cast<const char *>(kVersion.bytes + 4); }

const char *ZQB_CALL ZQB_getDate(void) { return reinterpret_cast<const char *>(kDate.bytes + 4); }

const char *ZQB_CALL ZQB_getLastError(void) {
    zqb::CountedBuffer<zqb::kTextBufferSize> &error = zqb::flatDocument().errorText;
    return error.publish(static_cast<uint32_t>(std::strlen(error.text())));
}

zqb_flag ZQB_CALL ZQB_reset(void) {
    zqb::closeDocument(zqb::flatDocument());
    return 1;
}

int32_t ZQB_CALL DllRegisterServer(void) { return 1; }

int32_t ZQB_CALL DllUnregisterServer(void) { return 1; }

}  // extern "C"

CZQBDLL &CZQBDLL::operator=(const CZQBDLL &) { return *this; }
