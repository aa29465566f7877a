// Exports of the encryption calls. They never fail and never touch errorText;
// nothing in them can throw.
#include <cstring>

#include "crypto/value_cipher.h"
#include "frame/guard.h"
#include "flat/flat_state.h"
#include "zqbdll.h"

extern "C" {

void ZQB_CALL XMLteaCryptKey(const uint32_t *key) {
    // The caller's words may lie unaligned.
    if (key) std::memcpy(zqb::flatCipher().key, key, sizeof zqb::flatCipher().key);
}

const char *ZQB_CALL XMLteaEncrypt(const char *text) { return zqb::encryptText(zqb::flatCipher(), zqb::textArg(text)); }

const char *ZQB_CALL XMLteaEncryptValu(const char *text) {
    zqb::flatCipher().nameSafeFlag = false;
    return zqb::encryptText(zqb::flatCipher(), zqb::textArg(text));
}

const char *ZQB_CALL XMLteaDecrypt(const char *token) { return zqb::decryptToken(zqb::flatCipher(), zqb::textArg(token)); }

}  // extern "C"
