// The new interface: cipher objects.
#include <cstring>
#include <new>

#include "api/api_call.h"
#include "crypto/value_cipher.h"
#include "frame/default_key.h"

namespace {

// A null key loads the default key, so zqb_cipher_set_key with null puts an existing object back
// on it.
void setKey(zqb::Cipher &c, const uint32_t *key) {
    // The caller's words may lie unaligned.
    if (key)
        std::memcpy(c.key, key, sizeof c.key);
    else
        zqb::loadDefaultKey(c.key);
}

// Runs body on the checked input and hands out the cipher's own result buffer. The text behind
// *out belongs to the cipher object: the next encryption or decryption may overwrite it, and
// zqb_cipher_free ends it. On any failure *out and *outLength keep what the caller had in them.
template <class Body>
zqb_status withCipher(zqb_cipher *cipher, const char *text, size_t length, std::size_t most, const char **out,
                      size_t *outLength, Body body) noexcept {
    std::string_view in;
    if (!cipher || !out || !outLength || !zqb::textView(text, length, in)) return ZQB_ERR_ARGUMENT;
    if (in.size() > most) return ZQB_ERR_TOO_LONG;
    // Only a failed allocation becomes a status. The function is noexcept, so any other exception
    // leaving body would end the process.
    try {
        body(cipher->cipher, in);
    } catch (const std::bad_alloc &) {
        return ZQB_ERR_MEMORY;
    }
    *out = cipher->cipher.result.c_str();
    *outLength = cipher->cipher.result.size();
    return ZQB_OK;
}

}  // namespace

extern "C" {

zqb_cipher *ZQB_CALL zqb_cipher_new(const uint32_t *key) {
    zqb_cipher *cipher = new (std::nothrow) zqb_cipher;
    if (cipher) setKey(cipher->cipher, key);
    return cipher;
}

void ZQB_CALL zqb_cipher_free(zqb_cipher *cipher) { delete cipher; }

void ZQB_CALL zqb_cipher_set_key(zqb_cipher *cipher, const uint32_t *key) {
    if (cipher) setKey(cipher->cipher, key);
}

zqb_status ZQB_CALL zqb_encrypt(zqb_cipher *cipher, const char *text, size_t length, int name_safe,
                                const char **token, size_t *token_length) {
    return withCipher(cipher, text, length, zqb::kMaxBytesLength, token, token_length,
                      [&](zqb::Cipher &c, std::string_view in) { zqb::encryptBytes(c, in, name_safe != 0, c.result); });
}

// The bound is twice the plain text's, which leaves room for that growth: with a limit of 3000
// bytes, 4000 symbols would pass under a bound of 6000.
zqb_status ZQB_CALL zqb_decrypt(zqb_cipher *cipher, const char *token, size_t length, const char **text,
                                size_t *text_length) {
    // A token holds four symbols for every three bytes of its block.
    return withCipher(cipher, token, length, 2 * zqb::kMaxBytesLength, text, text_length,
                      [&](zqb::Cipher &c, std::string_view in) { zqb::decryptBytes(c, in, c.result); });
}

}  // extern "C"
