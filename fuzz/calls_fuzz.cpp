// The input as a program of any exports with any arguments: names and values
// of 0 to 300 bytes (control bytes, bytes from 0x80 up, '<', '>', '"', '/',
// '&', runs around the 255/256-byte limits), odd levels, lengths negative and
// past the text, saves and reloads. After every call the text is
// NUL-terminated at its length, every populated entry of the selection path
// lies inside the text (but those a group deletion left stale, which every
// call refuses to use), every returned counted string has the right count,
// the message holds at most 255 bytes and ZQB_getAttribute wrote at most 256.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "flat/flat_state.h"
#include "frame/document.h"
#include "frame/state.h"
#include "fuzz_support.h"
#include "zqbdll.h"

using namespace zqbfuzz;

namespace {

class Program {
public:
    explicit Program(FuzzedDataProvider &in) : in_(in) {}

    void step();

private:
    // A text argument: a name of the document, a piece of markup, any bytes,
    // or a run of one byte around the limits.
    std::string text(std::size_t most) {
        switch (in_.ConsumeIntegralInRange(0, 5)) {
            case 0: case 1: return documentName();
            case 2: {
                static const char *const kOdd[] = {"", " ", "a b", "x\ty", "<", ">", "\"", "/", "&", "&amp;",
                                                   "a/", "</r>", "<!--", "-->", "\xC3\xA9", "\x01", "\x7F", "r>"};
                return kOdd[in_.ConsumeIntegralInRange<std::size_t>(0, sizeof kOdd / sizeof *kOdd - 1)];
            }
            case 3: {
                static const std::size_t kLengths[] = {254, 255, 256, 257, 260, 261, 300};
                static const char kBytes[] = {'a', '"', '<', '>', '/', '&', ' ', '\t', '\n', '\x01', '\x80', '\xFF'};
                std::size_t n = kLengths[in_.ConsumeIntegralInRange<std::size_t>(0, 6)];
                const char b = kBytes[in_.ConsumeIntegralInRange<std::size_t>(0, sizeof kBytes - 1)];
                return std::string(std::min(n, most), b);
            }
            default: return in_.ConsumeRandomLengthString(most);
        }
    }

    std::string documentName() {
        if (!zqb::hasDocument(zqb::flatDocument())) return "r";
        const std::string host = hostText();
        if (host.empty()) return "r";
        std::size_t at = host.find('<', in_.ConsumeIntegralInRange<std::size_t>(0, host.size() - 1));
        if (at == std::string::npos) at = host.find('<');
        if (at == std::string::npos) return "r";
        std::size_t end = at + 1;
        while (end < host.size() && static_cast<unsigned char>(host[end]) > 0x20 && host[end] != '>' &&
               host[end] != '/' && host[end] != '=')
            ++end;
        return host.substr(at + 1, end - at - 1);
    }

    // Null now and then: hosts pass null for empty texts.
    const char *arg(const std::string &s) { return in_.ConsumeIntegralInRange(0, 15) == 0 ? nullptr : s.c_str(); }

    int32_t level() {
        static const int32_t kOdd[] = {-1, 0, 30, 31, INT_MIN, INT_MAX};
        if (in_.ConsumeIntegralInRange(0, 3) == 0) return kOdd[in_.ConsumeIntegralInRange(0, 5)];
        return in_.ConsumeIntegralInRange(0, zqb::currentLevel(zqb::flatDocument()) + 1);
    }

    int32_t streamLength(const std::string &s) {
        const int32_t n = static_cast<int32_t>(std::strlen(s.c_str()));
        switch (in_.ConsumeIntegralInRange(0, 4)) {
            case 0: return 0;
            case 1: return n;
            case 2: return n + in_.ConsumeIntegralInRange(1, 1000);
            case 3: return in_.ConsumeBool() ? INT_MIN : -in_.ConsumeIntegralInRange(1, 10);
            default: return in_.ConsumeIntegralInRange(0, n);
        }
    }

    void flag(zqb_flag f) { require(f == 0 || f == 1, "a flag is 0 or 1"); }

    void counted(const char *p, const char *what) {
        require(p != nullptr, what);
        requireEqual(countOf(p), static_cast<int64_t>(std::strlen(p)), what);
    }

    void checkState(int call);

    FuzzedDataProvider &in_;
};

void Program::step() {
    const std::string a = text(300), b = text(300);
    const int call = in_.ConsumeIntegralInRange(0, 31);
    switch (call) {
        case 0: {
            const std::string path = scratchPath("doc.xml");
            writeBytes(path, in_.ConsumeRandomLengthString(2000));
            flag(ZQB_readFile(path.c_str(), arg(a)));
            break;
        }
        case 1: flag(ZQB_newFile(arg(a))); break;
        case 2: {
            const std::string s = in_.ConsumeBool() ? in_.ConsumeRandomLengthString(2000) : a;
            flag(ZQB_newStream(arg(s), streamLength(s)));
            break;
        }
        case 3: {
            // No name saves to the last file read, always one in the scratch
            // folder here; with none read yet it would be "Empty.xml" in the
            // current folder.
            const int kind = in_.ConsumeIntegralInRange(0, 2);
            const std::string target = kind == 0   ? scratchPath("out.xml")
                                       : kind == 1 ? scratchPath(std::string(300, 'f'))
                                                   : "";
            if (target.empty() && zqb::flatDocument().fileName.empty()) break;
            flag(ZQB_writeFile(target.c_str()));
            break;
        }
        case 4: {
            const char *s = ZQB_getStream();
            require((s != nullptr) == zqb::hasDocument(zqb::flatDocument()), "ZQB_getStream gives a text exactly when there is a document");
            if (s) {
                const std::string host = hostText();
                const std::size_t start = streamStart(host);
                requireEqual(countOf(s), static_cast<int64_t>(host.size() - start), "stream count");
                requireEqual(std::string(s, host.size() - start), host.substr(start), "stream text");
                require(s[host.size() - start] == '\0', "stream NUL at its count");
            }
            break;
        }
        case 5: flag(ZQB_reset()); break;
        case 6:
            counted(ZQB_getVersion(), "version");
            counted(ZQB_getDate(), "date");
            break;
        case 7: flag(ZQB_getFrstGroup(arg(a), level())); break;
        case 8: flag(ZQB_getGroup(arg(a), level())); break;
        case 9: flag(ZQB_getNextGroup(arg(a), level())); break;
        case 10: flag(ZQB_getNextElement(arg(a), level())); break;
        case 11: flag(ZQB_getLastGroup(arg(a), level())); break;
        case 12: ZQB_deProfundis(); break;
        case 13: {
            // Exactly 256 bytes on the heap: the address sanitizer sees any write past them.
            std::unique_ptr<char[]> buffer(new char[256]);
            const zqb_flag f = ZQB_getAttribute(arg(a), in_.ConsumeIntegralInRange(0, 31) ? buffer.get() : nullptr);
            flag(f);
            if (f) require(std::memchr(buffer.get(), '\0', 256) != nullptr, "attribute value NUL-terminated");
            break;
        }
        case 14: flag(ZQB_newGroup(arg(a))); break;
        case 15: flag(ZQB_newAttribute(arg(a))); break;
        case 16: flag(ZQB_putGroup(arg(a), arg(b))); break;
        case 17: flag(ZQB_putAttribute(arg(a), arg(b))); break;
        case 18: flag(ZQB_newGrpPutVal(arg(a), arg(b))); break;
        case 19: flag(ZQB_pokeNewGrpPutVal(arg(a), arg(b))); break;
        case 20: flag(ZQB_newAttPutVal(arg(a), arg(b))); break;
        case 21: flag(ZQB_newComment(arg(b))); break;
        case 22: flag(ZQB_delGroup(arg(a))); break;
        case 23: flag(ZQB_delElement(arg(a))); break;
        case 24: flag(ZQB_delAttribute(arg(a))); break;
        case 25: flag(ZQB_delComment(arg(a))); break;
        case 26: {
            uint32_t key[4];
            for (uint32_t &w : key) w = in_.ConsumeIntegral<uint32_t>();
            XMLteaCryptKey(in_.ConsumeBool() ? key : nullptr);
            break;
        }
        case 27: counted(XMLteaEncrypt(arg(b)), "token"); break;
        case 28: counted(XMLteaEncryptValu(arg(b)), "token"); break;
        case 29: {
            const char *plain = XMLteaDecrypt(arg(b));
            const uint32_t count = countOf(plain);
            require(count % 4 == 0 && count <= 264, "decrypted count a multiple of 4 inside the buffer");
            require(std::memcmp(plain + count, "\0\0\0\0", 4) == 0, "zero word behind the decrypted block");
            break;
        }
        case 30: {
            // Save, then load the saved file again under the root's name.
            const std::string path = scratchPath("saved.xml");
            const std::string root = documentName();
            if (ZQB_writeFile(path.c_str())) flag(ZQB_readFile(path.c_str(), root.c_str()));
            break;
        }
        default: {
            // A stream handed back as a new document.
            const char *s = ZQB_getStream();
            const std::string copy = s ? std::string(s) : a;
            ZQB_reset();
            flag(ZQB_newStream(copy.c_str(), streamLength(copy)));
            break;
        }
    }
    checkState(call);
}

std::string tableText() {
    std::string out;
    const zqb::Document &s = zqb::flatDocument();
    for (int e = 0; e < zqb::kLevelCount && s.levelTable[e].populated(); ++e) {
        const zqb::LevelEntry &x = s.levelTable[e];
        out += "  entry " + std::to_string(e) + ": " + std::to_string(x.openStart) + " " + std::to_string(x.nameEnd) +
               " " + std::to_string(x.childOrdinal) + " " + std::to_string(x.closeStart) + " " +
               std::to_string(x.closeEnd) + "\n";
    }
    return out + "  stale entry " + std::to_string(s.staleEntry) + "\n";
}

void Program::checkState(int call) {
    const zqb::Document &s = zqb::flatDocument();
    const char *message = ZQB_getLastError();
    counted(message, "message count");
    require(std::strlen(message) <= 255, "message of at most 255 bytes");
    // The passes over the level table stop at levelsInUse: no entry behind it holds anything.
    for (int e = s.levelsInUse; e < zqb::kLevelCount; ++e)
        if (!(s.levelTable[e] == zqb::LevelEntry()))
            require(false, ("entry " + std::to_string(e) + " behind the entries in use (" + std::to_string(s.levelsInUse) +
                            ") after call " + std::to_string(call))
                               .c_str());
    if (!zqb::hasDocument(zqb::flatDocument())) return;
    const int64_t length = static_cast<int64_t>(s.docText.size());
    require(s.docText[s.docText.size()] == '\0', "text NUL-terminated at its length");
    for (int e = 0; e < zqb::kLevelCount; ++e) {
        const zqb::LevelEntry &entry = s.levelTable[e];
        // The entries a group deletion left keep their shifted offsets, which
        // may lie before the text's start, until a selection replaces them;
        // every call refuses to use them meanwhile.
        if (!entry.populated() || zqb::isStaleEntry(zqb::flatDocument(), e)) continue;
        for (int32_t field : {entry.openStart, entry.nameEnd, entry.closeStart, entry.closeEnd})
            if (field < 0 || field > length)
                require(false, ("populated entry " + std::to_string(e) + " outside the text after call " +
                                std::to_string(call) + ": " + std::to_string(field) + " of " +
                                std::to_string(length) + "\n" + tableText() + "text: " + hostText())
                                   .c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    zqb::resetFlatState();
    FuzzedDataProvider in(data, size);
    Program program(in);
    for (int call = 0; call < 200 && in.remaining_bytes() > 0; ++call) program.step();
    ZQB_reset();
    return 0;
}
