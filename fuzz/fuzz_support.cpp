/*
 * Gives the fuzz programs scratch files, readings of the flat document's text, and checks that end
 * the process at the first mismatch. The checks take the library's result first and the expected
 * one second, and the failure text labels them in that order. The text helpers read the global
 * flat document at the moment of the call, so their results are copies that later calls into the
 * library leave unchanged.
 */
#include "flat/flat_state.h"
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/document.h"
#include "frame/state.h"

namespace zqbfuzz {
namespace {

// The folder is made once, on the first call, and the process id in its name keeps parallel runs
// apart.
const std::string &scratchFolder() {
    static const std::string folder = [] {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("zqbdll-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        // Removed when the run ends normally; a finding leaves it for a look.
        std::atexit([] {
            // The path is built again because this handler is registered before folder is fully
            // constructed, so folder is already destroyed when the handler runs.
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("zqbdll-fuzz-" + std::to_string(getpid())),
                                        ignored);
        });
        return p.string();
    }();
    return folder;
}

// Shows up to 40 bytes on either side of a position: for at = 100, bytes 60 to 139. The backslash
// is escaped too, so a \x in the output always starts an escaped byte.
std::string shown(const std::string &s, std::size_t at) {
    std::string out;
    const std::size_t from = at > 40 ? at - 40 : 0;
    for (std::size_t i = from; i < s.size() && i < at + 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char hex[8];
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "\n*** zqbdll fuzz check failed: %s\n", message.c_str());
    std::fflush(stderr);
    // abort skips the exit handlers, which is why the scratch folder survives a finding.
    std::abort();
}

}  // namespace

std::string scratchPath(const std::string &name) { return scratchFolder() + "/" + name; }

void writeBytes(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The count lies in the four bytes before the text, lowest byte first: 05 01 00 00 gives 261. p
// must not be null.
uint32_t countOf(const char *p) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(p) - 4;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::string hostText() {
    const zqb::DocText &text = zqb::flatDocument().docText;
    std::string out(text.size(), '\0');
    zqb::copyUnmasked(zqb::flatDocument(), 0, static_cast<int32_t>(text.size()), out.data());
    return out;
}

std::string maskedText() { return zqb::flatDocument().docText.str(); }

// The first "-->" wins even when a "?>" comes earlier; with neither, the stream starts at 0. One
// newline behind the mark is skipped: in "<?xml?>\n<r>" the "?>" is at 5, so the result is 8.
std::size_t streamStart(const std::string &host) {
    std::size_t s = host.find("-->");
    if (s != std::string::npos) {
        s += 3;
    } else {
        s = host.find("?>");
        if (s == std::string::npos) return 0;
        s += 2;
    }
    if (s < host.size() && host[s] == '\n') ++s;
    return s;
}

void require(bool condition, const char *what) {
    if (!condition) fail(what);
}

void requireEqual(const std::string &actual, const std::string &expected, const char *what) {
    if (actual == expected) return;
    // When one text is a prefix of the other, this ends at the shorter length.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    fail(std::string(what) + ": differs at byte " + std::to_string(at) + " (lengths " + std::to_string(actual.size()) +
         " and " + std::to_string(expected.size()) + ")\n  library: " + shown(actual, at) +
         "\n  literal: " + shown(expected, at));
}

void requireEqual(const std::vector<int32_t> &actual, const std::vector<int32_t> &expected, const char *what) {
    if (actual == expected) return;
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    fail(std::string(what) + ": differs at entry " + std::to_string(at) + " of " + std::to_string(actual.size()) +
         " and " + std::to_string(expected.size()));
}

// 64 bits hold every uint32_t count unchanged, so a huge count can't pass for a negative one.
void requireEqual(int64_t actual, int64_t expected, const char *what) {
    if (actual != expected)
        fail(std::string(what) + ": library " + std::to_string(actual) + ", literal " + std::to_string(expected));
}

// Offsets are of bytes, in rising order: "a\xC3\xA9" gives 1 and 2. Without the cast, a signed
// char would never reach 0x80.
std::vector<int32_t> highOffsets(const std::string &text) {
    std::vector<int32_t> out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) out.push_back(static_cast<int32_t>(i));
    return out;
}

}  // namespace zqbfuzz
