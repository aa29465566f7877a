/*
 * Tests the text cipher behind the XMLtea calls, from single cipher words up to tokens stored in a
 * saved document. Encryption pads a text with zero bytes to a block of whole words, enciphers it
 * and writes it in a 64-symbol alphabet; decryption goes the other way and gives the padded block
 * back. The calls share one flat cipher state that holds the key and the name-form flag, so the
 * order of calls matters and several tests mix them on purpose. Tests that expect fixed tokens set
 * their key first.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "flat/flat_state.h"
#include "crypto/block_tea.h"
#include "frame/default_key.h"
#include "crypto/token.h"
#include "support/fixture.h"

using namespace zqbtest;

namespace {

// A character's position is its symbol value: '0' is 0, 'A' is 12, 'z' is 63. Reordering the
// string would describe another token format.
const std::string kAlphabet = "0123456789-.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The first 12 symbols, which are the ones an XML name cannot start with. A token that begins with
// one of them gets a '_' in front when made by XMLteaEncrypt.
const std::string kNoNameStart = "0123456789-.";

// Four little-endian words from the 16 bytes of a key text.
void setKey(const std::string &key16) {
    // XMLteaCryptKey takes words, not bytes, so the text is converted first. The key text must
    // have at least 16 bytes, as nothing here checks its length.
    uint32_t words[4];
    zqb::wordsFromBytes(reinterpret_cast<const unsigned char *>(key16.data()), 4, words);
    XMLteaCryptKey(words);
}

const std::string kKey = "0123456789abcdef";

// The cipher needs at least two words, so lengths 0 to 8 give 8 bytes; longer texts round up to a
// multiple of 4. For example, 9 gives 12 and 260 stays 260.
std::size_t blockSize(std::size_t textLength) { return textLength > 8 ? (textLength + 3) / 4 * 4 : 8; }

// What a decryption gives back: the text with zero bytes up to its block size.
std::string padded(const std::string &text) { return text + std::string(blockSize(text.size()) - text.size(), '\0'); }

// A word has 32 bits and a symbol carries 6, so this is 32 * words / 6 rounded up. Two words are
// 64 bits: (32 + 2) / 3 = 11 symbols, the last one only partly used.
std::size_t symbolCount(std::size_t words) { return (16 * words + 2) / 3; }

// These wrappers go by the stored count rather than the first zero byte, since a decrypted block
// can end in zero padding that a plain C string would lose. They also return a copy, which stays
// valid when a later call replaces the library's result.
std::string encrypt(const std::string &text) { return counted(XMLteaEncrypt(text.c_str())); }
std::string encryptValu(const std::string &text) { return counted(XMLteaEncryptValu(text.c_str())); }
std::string decrypt(const std::string &token) { return counted(XMLteaDecrypt(token.c_str())); }

std::string randomText(std::mt19937 &random, std::size_t length) {
    // Zero is left out because the texts are passed as C strings and would end there.
    std::uniform_int_distribution<int> byte(1, 255);
    std::string text(length, ' ');
    for (char &c : text) c = static_cast<char>(byte(random));
    return text;
}

class CryptoTest : public LibraryTest {
protected:
    // Both forms of the token of the text, their shape, and that both decrypt to it.
    void expectRoundTrip(const std::string &text) {
        SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes");
        const std::size_t symbols = symbolCount(blockSize(text.size()) / 4);
        const std::string valu = encryptValu(text);
        // XMLteaEncryptValu must leave the flag set; otherwise the XMLteaEncrypt call below would
        // return its token without the prefix.
        EXPECT_TRUE(zqb::flatCipher().nameSafeFlag);
        const std::string name = encrypt(text);
        ASSERT_EQ(valu.size(), symbols);
        EXPECT_EQ(valu.find_first_not_of(kAlphabet), std::string::npos) << valu;
        if (kNoNameStart.find(valu[0]) != std::string::npos)
            EXPECT_EQ(name, "_" + valu);
        else
            EXPECT_EQ(name, valu);

        // The prefix is no part of the data, so both forms must give the same block.
        for (const std::string &token : {name, valu}) {
            const char *plain = XMLteaDecrypt(token.c_str());
            EXPECT_EQ(counted(plain), padded(text)) << token;
            EXPECT_EQ(std::string(plain + countOf(plain), 4), std::string(4, '\0')) << "zero word after the block";
        }
    }
};

TEST_F(CryptoTest, EveryTextLengthRoundTrips) {
    setKey(kKey);
    // A fixed seed repeats the same texts on each run, so a failing length can be reproduced.
    std::mt19937 random(20070301);
    // 260 bytes, or 65 words, is the longest text accepted; the range also covers the padding
    // remainders and the two-word minimum.
    for (std::size_t length = 0; length <= 260; ++length) expectRoundTrip(randomText(random, length));
    EXPECT_EQ(lastError(), "");
}

TEST_F(CryptoTest, ByteValuesRoundTrip) {
    // Bytes from 0x80 up matter here because char may be signed, and a sign-extended byte would
    // spoil the word it is packed into.
    std::string everyByte;
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    const std::vector<std::string> texts = {
        "\x01",   "\x7f", "\x80", "\xff", " ", "a\tb\r\nc", "<&>\"'=", "\xc3\xa9t\xc3\xa9",
        std::string(260, '\xff'), std::string(260, '\x01'), everyByte,
    };
    for (const std::string &key : {kKey, std::string("Sixteen byte key")}) {
        setKey(key);
        for (const std::string &text : texts) expectRoundTrip(text);
    }
}

TEST_F(CryptoTest, TheBuiltInKeyIsTheDefault) {
    uint32_t builtIn[4];
    zqb::loadDefaultKey(builtIn);
    // No key has been set in this test, so the cipher must still hold its starting key. Comparing
    // with memcmp keeps the key words out of a failure message.
    EXPECT_EQ(std::memcmp(zqb::flatCipher().key, builtIn, sizeof builtIn), 0);
    unsigned char bytes[16];
    zqb::bytesFromWords(builtIn, 4, bytes);
    for (unsigned char b : bytes) EXPECT_TRUE(b >= 0x20 && b <= 0x7e);  // no byte shown in a log
    expectRoundTrip("under the built-in key");
}

TEST_F(CryptoTest, TokenLengthFollowsTheBlockSize) {
    const struct {
        int words;
        std::size_t symbols;
    } anchors[] = {{2, 11}, {3, 16}, {4, 22}, {5, 27}, {6, 32}, {47, 251}, {65, 347}};
    for (const auto &a : anchors) EXPECT_EQ(symbolCount(a.words), a.symbols) << a.words;

    for (int words = 2; words <= 65; ++words) {
        // Both ends of the range of lengths that share a block size are tried: 3 words hold 9 to
        // 12 bytes. Two words are the exception, since shorter texts are padded up to them and the
        // range starts at 0.
        const std::size_t shortest = words == 2 ? 0 : 4 * words - 3;
        for (std::size_t length : {shortest, std::size_t(4 * words)}) {
            const char *token = XMLteaEncryptValu(std::string(length, 'x').c_str());
            EXPECT_EQ(countOf(token), symbolCount(words)) << length;
            EXPECT_EQ(std::strlen(token), countOf(token));
            token = XMLteaEncrypt(std::string(length, 'x').c_str());
            EXPECT_EQ(std::strlen(token), countOf(token)) << "the count includes the '_'";
        }
    }
}

TEST_F(CryptoTest, NameSafeFormStartsWithAPrefixOnlyWhereNeeded) {
    setKey(kKey);
    int prefixed = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string text = "value " + std::to_string(i);
        const std::string valu = encryptValu(text);
        const std::string name = encrypt(text);
        EXPECT_EQ(valu.find('_'), std::string::npos) << valu;
        EXPECT_EQ(kNoNameStart.find(name[0]), std::string::npos) << name;
        EXPECT_EQ(name.find('_', 1), std::string::npos) << name;
        prefixed += name[0] == '_';
    }
    // Guards the loop itself: if no token, or each one, had a prefix, one side of the rule would
    // have gone untested. 12 of the 64 symbols call for it.
    EXPECT_GT(prefixed, 0);
    EXPECT_LT(prefixed, 200);
}

TEST_F(CryptoTest, EncryptAfterEncryptValuAddsThePrefixAgain) {
    setKey(kKey);
    // The token of "item2" starts with '0', so a flag left in the wrong state shows at once as a
    // missing or an unwanted '_'.
    EXPECT_EQ(encryptValu("item2"), "0SX2wuucMA4");
    EXPECT_EQ(encrypt("item2"), "_0SX2wuucMA4");
    EXPECT_EQ(encryptValu("item2"), "0SX2wuucMA4");
    EXPECT_EQ(encryptValu("item2"), "0SX2wuucMA4");
    EXPECT_EQ(encrypt("item2"), "_0SX2wuucMA4");

    EXPECT_EQ(encryptValu(std::string(261, 'x')), "");
    EXPECT_EQ(encrypt("item2"), "_0SX2wuucMA4") << "the over-long path sets the flag back too";
}

TEST_F(CryptoTest, OnlyAPrefixBeforeANonNameStartIsDropped) {
    setKey(kKey);
    const std::string letterToken = encryptValu("password");
    ASSERT_EQ(letterToken, "qZ.ihzzJFoC");
    const std::string digitToken = "0SX2wuucMA4";
    const std::string rest = letterToken.substr(1);
    const struct {
        std::string token, sameAs;
    } cases[] = {
        {"_" + digitToken, digitToken},
        {"_-" + rest, "-" + rest},
        {"_." + rest, "." + rest},
        {"_" + letterToken, "0" + letterToken},  // kept, and read as symbol 0
        {"__" + rest, "00" + rest},
        {"_\x80" + rest, "0" + rest},  // dropped: the byte is below '9' when signed
        {"\x80\xff" + rest, "00" + rest},
        {"!" + rest, "0" + rest},
    };
    // Comparing with the decryption of an equivalent token shows how the characters were read
    // without spelling out the plain bytes. A character outside the alphabet counts as symbol 0,
    // so "!" reads like "0".
    for (const auto &c : cases) EXPECT_EQ(decrypt(c.token), decrypt(c.sameAs)) << c.token;
    // The '_' kept before a letter takes a symbol position and shifts the ones behind it, so the
    // text does not come back.
    EXPECT_NE(decrypt("_" + letterToken), padded("password"));
}

TEST_F(CryptoTest, ShortAndEmptyTokens) {
    EXPECT_EQ(countOf(XMLteaDecrypt("")), 0u);
    EXPECT_STREQ(XMLteaDecrypt(""), "");
    EXPECT_EQ(countOf(XMLteaDecrypt(nullptr)), 0u);
    EXPECT_EQ(countOf(XMLteaDecrypt("_")), 0u);
    // An empty text is not an empty token: it is padded to 8 zero bytes and enciphered like any
    // other. Null is treated the same way.
    EXPECT_EQ(encrypt(""), counted(XMLteaEncrypt(nullptr)));
    EXPECT_EQ(encryptValu(""), counted(XMLteaEncryptValu(nullptr)));

    // Fewer than two words are returned as decoded, without decryption:
    // 'A' is symbol 12, so four of them are the bytes 0C C3 30.
    const struct {
        const char *token;
        std::string plain;
    } cases[] = {
        {"A", ""},
        {"AB", ""},  // the tail word lies at the block size and is covered by the zero word
        {"AAAA", std::string("\x0c\xc3\x30\x00", 4)},
        {"AAAAA", std::string("\x0c\xc3\x30\x00", 4)},
        {"AAAAAAA", "\x0c\xc3\x30\x0c"},
        {"zzzz", std::string("\xff\xff\xff\x00", 4)},
    };
    // Four symbols of 12, packed low bits first, make 0x30C30C, whose bytes from the lowest are 0C
    // C3 30. In "AAAAAAA" the three symbols left over supply the fourth byte; the single one left
    // in "AAAAA" has only 6 bits and supplies none.
    for (const auto &c : cases) EXPECT_EQ(decrypt(c.token), c.plain) << c.token;
    EXPECT_EQ(lastError(), "");
}

TEST_F(CryptoTest, DecryptCountIsTheWholeGroupsBytesInWords) {
    // Every four characters give three bytes, rounded up to whole words; a
    // dropped '_' is no character; past 348 characters the token is empty.
    const struct {
        std::size_t characters;
        uint32_t count;
    } cases[] = {{0, 0},  {3, 0},   {4, 4},    {7, 4},   {8, 8},   {11, 8}, {12, 12},
                 {19, 12}, {20, 16}, {347, 260}, {348, 264}, {349, 0}};
    // 19 characters have 4 whole groups, so 12 bytes; 20 have 5, so 15 bytes rounded up to 16. An
    // 11-symbol token has 2 groups, 6 bytes rounded up to 8, which is just the block it was made
    // from.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.characters);
        EXPECT_EQ(countOf(XMLteaDecrypt(std::string(c.characters, 'a').c_str())), c.count);
        // With 0 the subtraction below would wrap around, and from 348 on an added '_' takes the
        // token past the limit.
        if (c.characters == 0 || c.characters >= 348) continue;
        EXPECT_EQ(countOf(XMLteaDecrypt(("_" + std::string(c.characters, '1')).c_str())), c.count);
        EXPECT_EQ(countOf(XMLteaDecrypt(("_" + std::string(c.characters - 1, 'a')).c_str())),
                  countOf(XMLteaDecrypt(std::string(c.characters, 'a').c_str())))
            << "a '_' before a letter is a character";
    }
    // The limit applies to the token as passed in: the '_' would be dropped, yet it makes 349
    // characters and the result is empty.
    EXPECT_EQ(countOf(XMLteaDecrypt(("_" + std::string(348, '1')).c_str())), 0u);
}

TEST_F(CryptoTest, BlockBytesNoSymbolProvidesAreZero) {
    setKey(kKey);
    // Nine symbols give 6 bytes and 6 spare bits, but the count is 8, so the last two bytes of the
    // block come from no symbol.
    const std::string fresh = decrypt("AAAAAAAAA");
    EXPECT_EQ(fresh.size(), 8u);
    // Leaves a long run of 0xff behind, which would show up in the next result if the decoder did
    // not clear its block.
    decrypt(encryptValu(std::string(260, '\xff')));
    EXPECT_EQ(decrypt("AAAAAAAAA"), fresh);

    decrypt(encryptValu(std::string(260, '\xff')));
    const char *plain = zqb::teaDecodeToken(zqb::flatCipher(), "AAAAAAAAA");
    EXPECT_EQ(countOf(plain), 8u);
    EXPECT_EQ(std::string(plain, 8), std::string("\x0c\xc3\x30\x0c\xc3\x30\x00\x00", 8));
    // Together with the 8 bytes above this is the whole 264-byte block.
    EXPECT_EQ(std::string(plain + 8, 256), std::string(256, '\0'));
}

TEST_F(CryptoTest, AResultHandedStraightBack) {
    setKey(kKey);
    const std::string inner = encryptValu("handed back");
    const std::string outer = encryptValu(inner);
    // The argument is the library's own last result, so a call must not overwrite its input before
    // reading it. The inner token has 16 symbols and fills its block exactly; only the zero word
    // behind it ends it as a C string.
    EXPECT_EQ(counted(XMLteaDecrypt(XMLteaDecrypt(outer.c_str()))), padded("handed back"));
    EXPECT_EQ(counted(XMLteaEncrypt(XMLteaEncrypt("handed back"))), encrypt(encrypt("handed back")));
}

TEST_F(CryptoTest, KeyChange) {
    setKey(kKey);
    const std::string text = "a value to keep";
    const std::string token = encrypt(text);
    setKey("another key 1234");
    // A wrong key is not detected: the call returns other bytes and, as the last check shows, sets
    // no error.
    EXPECT_NE(decrypt(token), padded(text));
    const std::string underOther = encrypt(text);
    EXPECT_NE(underOther, token);
    XMLteaCryptKey(nullptr);
    EXPECT_EQ(encrypt(text), underOther) << "a null key changes nothing";
    setKey(std::string(16, '\0'));
    expectRoundTrip(text);
    setKey(kKey);
    EXPECT_EQ(decrypt(token), padded(text));
    EXPECT_EQ(lastError(), "");
}

TEST_F(CryptoTest, OverLongInputsGiveEmptyResults) {
    setKey(kKey);
    encrypt("something");
    for (const std::string &text : {std::string(261, 'x'), std::string(100000, 'x')}) {
        const char *token = XMLteaEncrypt(text.c_str());
        EXPECT_EQ(countOf(token), 0u);
        EXPECT_STREQ(token, "");
        EXPECT_EQ(encryptValu(text), "");
        EXPECT_TRUE(zqb::flatCipher().nameSafeFlag);
    }

    // The longest token the encoder makes: 347 symbols and the '_'.
    std::string longest, text;
    // Only a token with a prefix reaches 348 characters, and whether one is needed depends on the
    // enciphered text, so variants are tried until one turns up.
    for (int i = 0; i < 200 && longest.size() != 348; ++i) {
        text = "variant " + std::to_string(i);
        text.resize(260, 'x');
        longest = encrypt(text);
    }
    ASSERT_EQ(longest.size(), 348u);
    EXPECT_EQ(decrypt(longest), padded(text));

    const std::string longer = longest + "A";
    const char *plain = XMLteaDecrypt(longer.c_str());
    EXPECT_EQ(countOf(plain), 0u);
    EXPECT_STREQ(plain, "");
    EXPECT_EQ(countOf(XMLteaDecrypt(std::string(100000, 'A').c_str())), 0u);

    // 348 symbols without a prefix fill the whole 264-byte block.
    plain = XMLteaDecrypt(std::string(348, 'z').c_str());
    EXPECT_EQ(countOf(plain), 264u);
    EXPECT_EQ(std::string(plain + 264, 4), std::string(4, '\0'));
    EXPECT_EQ(encrypt("item2"), "_0SX2wuucMA4");
    // Over-long input is reported by the empty result alone, not through the error text.
    EXPECT_EQ(lastError(), "");
}

// Known answers, printed by tests/tools/crypto_vectors.py: the cipher and the
// token format written out again in Python from their description, the token
// bits taken from one big integer rather than byte groups. None of this
// library's code took part.
TEST_F(CryptoTest, KnownAnswers) {
    const struct {
        std::string text, key, token;
    } vectors[] = {
        {"", "0123456789abcdef", "XvQ6uEC4sq6"},
        {"abc", "0123456789abcdef", "PsJFtOc4bH2"},
        {"password", "0123456789abcdef", "qZ.ihzzJFoC"},
        {"Hello, world", "0123456789abcdef", "ZfWHYYDF2LNMOOGz"},
        {"0123456789ABCDEF", "0123456789abcdef", "UP5kBtlu4RdLG-mi-CiGh2"},
        {"The quick brown fox jumps over the lazy dog", "0123456789abcdef",
         "QKIqqEHLf.oWMh.TzJDbUEx6AIcY6UNmFuOI71ICOz90uZU8-AogJ3WqF76"},
        {"item2", "0123456789abcdef", "_0SX2wuucMA4"},
        {"item10", "0123456789abcdef", "_3AhZCE4.267"},
        {"abc", std::string(16, '\0'), "s-c962ecKBB"},
        {"secret", "Sixteen byte key", "RHkPI2BCV.6"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a"
         "\x1b\x1c\x1d\x1e\x1f ",
         "Sixteen byte key", "dqxFSPjS1eGjp.nY7miVTmrHgzRweRHdsNRpsIdJf43"},
        {std::string(20, '\xff'), " ~ ~ ~ ~ ~ ~ ~ ~", "KEXqJaYMcuVCb95H4sn7PvpsdN6"},
    };
    for (const auto &v : vectors) {
        setKey(v.key);
        EXPECT_EQ(encrypt(v.text), v.token);
        // '_' is not in the alphabet, so a leading one can only be the prefix, and the other form
        // is the token without it.
        EXPECT_EQ(encryptValu(v.text), v.token[0] == '_' ? v.token.substr(1) : v.token);
        EXPECT_EQ(decrypt(v.token), padded(v.text)) << v.token;
    }

    std::string text;
    // Steps of 7 modulo 255 pass through the values 1 to 255 before repeating, starting 2, 9, 16.
    // The final + 1 keeps zero out, which would end the text early.
    for (int i = 0; i < 260; ++i) text += static_cast<char>((i * 7 + 1) % 255 + 1);
    setKey("Sixteen byte key");
    EXPECT_EQ(encrypt(text),
              "DlChfph7WtRugESkdE2SFV.6ULV5Seip-l09deavF7ufM9PwvxUMLsdJ3Xuulf8yTwR1-NWmGSMhxRva31O64a8Q0tAIC9oZxF65.fs5"
              "d.Sfle0FRnnx.bnOMhx9dy041.Q4mQ6.3Z9jtXl88eGoWGmwbYrxwgL3WW2e798AotclVYVwGlKkhRoq7ARPFOxxHWKkGabia-QnCW9sb"
              "-iMWSZ5l0Iz-mRp9jEv-AF-TxF6XVBdrZaiC0r1s8fXhhHLt-aaPLQ3LqyU6UQePcAnqEMUvzqc4h3F5i2c3Kptzt6EK5XaNNTtFn12lR"
              "sgEZlS2dbGvZeD.PPVgGAc74JWXbHPdh8");
}

// From the same script.
TEST_F(CryptoTest, KnownCipherWords) {
    setKey(kKey);
    const std::vector<std::vector<uint32_t>> plain = {
        {0, 0}, {1, 2, 3}, {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210, 0x0F1E2D3C}};
    const std::vector<std::vector<uint32_t>> cipher = {
        {0x3a19cee3, 0x6db810e4},
        {0x39715ec3, 0x4ded512e, 0x86e58fde},
        {0xea9bbbea, 0xf3cc292e, 0x6dd5e837, 0x16e10a3d, 0x65ae07b9}};
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // A copy, because the cipher works in place; decrypting the same words must then restore
        // the plain ones.
        std::vector<uint32_t> v = plain[i];
        zqb::teaEncryptWords(zqb::flatCipher().key, v.data(), static_cast<int32_t>(v.size()));
        EXPECT_EQ(v, cipher[i]);
        zqb::teaDecryptWords(zqb::flatCipher().key, v.data(), static_cast<int32_t>(v.size()));
        EXPECT_EQ(v, plain[i]);
    }
    uint32_t one[1] = {0x12345678};
    // Counts below two words must leave the data alone, in both directions.
    zqb::teaEncryptWords(zqb::flatCipher().key, one, 1);
    zqb::teaDecryptWords(zqb::flatCipher().key, one, 0);
    EXPECT_EQ(one[0], 0x12345678u);
}

TEST_F(CryptoTest, TokenStoredInADocumentReadsBack) {
    std::mt19937 random(7);
    // 188 bytes are 47 words and 251 symbols, 252 with a '_', which leaves room for the terminator
    // in the 256-byte buffer below.
    const std::string text = randomText(random, 188);
    const std::string token = encrypt(text);
    ASSERT_LE(token.size(), 252u);
    // The name form is needed here, as this token becomes an element name.
    const std::string nameToken = encrypt("a group name");
    ASSERT_TRUE(load("<root>\n  <entry code=\"" + token + "\"/>\n  <" + nameToken + "/>\n</root>\n", "root"))
        << lastError();
    ASSERT_EQ(ZQB_getFrstGroup("entry", 1), 1) << lastError();
    char value[256];
    ASSERT_EQ(ZQB_getAttribute("code", value), 1) << lastError();
    EXPECT_EQ(value, token);
    EXPECT_EQ(decrypt(value), padded(text));
    EXPECT_EQ(ZQB_getFrstGroup(nameToken.c_str(), 1), 1) << lastError();
}

TEST_F(CryptoTest, TokenWrittenWithPutCallsReadsBack) {
    std::mt19937 random(11);
    const std::string text = randomText(random, 188);
    const std::string token = encrypt(text);
    const std::string nameToken = encrypt("group");
    ASSERT_EQ(ZQB_newFile("root"), 1);
    ASSERT_EQ(ZQB_newAttPutVal("code", token.c_str()), 1) << lastError();
    ASSERT_EQ(ZQB_pokeNewGrpPutVal(nameToken.c_str(), token.c_str()), 1) << lastError();

    // Saved and loaded again, both values still decrypt to the text.
    const std::string file = path("tokens.xml");
    ASSERT_EQ(ZQB_writeFile(file.c_str()), 1);
    // Drops the document in memory, so the values read below come from the file.
    ZQB_reset();
    ASSERT_EQ(ZQB_readFile(file.c_str(), "root"), 1) << lastError();
    char value[256];
    ASSERT_EQ(ZQB_getAttribute("code", value), 1) << lastError();
    EXPECT_EQ(decrypt(value), padded(text));
    ASSERT_EQ(ZQB_getFrstGroup(nameToken.c_str(), 1), 1) << lastError();
    // Asking for the current group's own name returns its text, where the put call stored the
    // token.
    ASSERT_EQ(ZQB_getAttribute(nameToken.c_str(), value), 1) << lastError();
    EXPECT_EQ(decrypt(value), padded(text));
}

}  // namespace
