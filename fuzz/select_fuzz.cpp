// A document and a program of selections from the input, interleaved with
// edits: after every selection the result, the level table, depth and the
// message equal those of the literal ordinal count, which counts the start
// tags again from the parent's nameEnd on every search (the library carries
// the last match of each level over to the next search).
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "flat/flat_state.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/state.h"
#include "fuzz_support.h"
#include "navigation/select.h"
#include "oracle/attribute_oracle.h"
#include "oracle/next_group_oracle.h"
#include "zqbdll.h"

using namespace zqbfuzz;

namespace {

// Names of the start tags in the text, then odd ones: empty, with a blank, a
// '<', non-ASCII, a '/', and of 256 and 257 bytes.
std::vector<std::string> namesOf(const std::string &text) {
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (std::size_t at = text.find('<'); at != std::string::npos && names.size() < 24; at = text.find('<', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && static_cast<unsigned char>(text[end]) > 0x20 && text[end] != '>' &&
               text[end] != '/' && text[end] != '<' && end - at <= 40)
            ++end;
        const std::string name = text.substr(at + 1, end - at - 1);
        if (!name.empty() && seen.insert(name).second) names.push_back(name);
    }
    for (const char *odd : {"", " ", "a b", "<", "r>", "\xC3\xA9", "a/", "!--"}) names.push_back(odd);
    names.push_back(std::string(256, 'n'));
    names.push_back(std::string(257, 'n'));
    return names;
}

enum class Search { First, Next, Last };

// The literal search with the refusals the library makes before it: no
// document, a level
// whose group was deleted, a name over 256 bytes, a parent outside the text.
uint8_t literalSearch(oracle::Selection &m, Search kind, const std::string &name, int32_t level) {
    // An edit can leave a text whose first four bytes are zero: no document.
    if (!zqb::hasDocument(zqb::flatDocument())) return oracle::fail(m, zqb::kNoDocument);
    if (level >= 0 && level <= zqb::kMaxLevel) {
        const zqb::LevelEntry &parent = m.table[level];
        const bool present = parent.nameEnd != 0 && parent.closeStart != 0;
        if (zqb::isStaleEntry(zqb::flatDocument(), level)) return oracle::fail(m, zqb::kStaleGroup);
        if (present && name.size() > zqb::kMaxNameLength) return oracle::fail(m, zqb::kNameTooLong);
        if (present && !zqb::entryInText(zqb::flatDocument(), parent)) return oracle::fail(m, zqb::kNoDocument);
    }
    switch (kind) {
        case Search::First: return oracle::getFrstGroup(m, name, level);
        case Search::Next: return oracle::getNextGroup(m, name, level);
        case Search::Last: return oracle::getLastGroup(m, name, level);
    }
    return 0;
}

uint8_t librarySearch(Search kind, const std::string &name, int32_t level) {
    switch (kind) {
        case Search::First: return ZQB_getFrstGroup(name.c_str(), level);
        case Search::Next: return ZQB_getNextGroup(name.c_str(), level);
        case Search::Last: return ZQB_getLastGroup(name.c_str(), level);
    }
    return 0;
}

void requireSame(const oracle::Selection &m, int32_t actual, int32_t expected) {
    const zqb::Document &s = zqb::flatDocument();
    requireEqual(actual, expected, "selection result");
    for (int e = 0; e < zqb::kLevelCount; ++e) require(s.levelTable[e] == m.table[e], "level table");
    requireEqual(s.depth, m.depth, "depth");
    requireEqual(std::string(ZQB_getLastError()), m.error, "message");
}

// The attribute scan of every entry on the selection path equals the
// step-by-step lookup, by the flat rules and by XML's (a copy of the text,
// whose gap lies elsewhere).
void requireSameAttribute(const oracle::Selection &m, const std::string &name, int current) {
    zqb::Document xml;
    xml.mode.xmlRules = true;
    xml.docText.assign(zqb::TextBlock(m.text));
    for (int e = 0; e <= current; ++e) {
        const zqb::LevelEntry &entry = m.table[e];
        const zqb::Document *forms[] = {&zqb::flatDocument(), &xml};
        for (const zqb::Document *d : forms) {
            if (!zqb::entryInText(*d, entry)) continue;
            const oracle::AttributeSpan want =
                oracle::attributeValue(m.text, name, entry.nameEnd, entry.closeStart, d->mode.xmlRules);
            zqb::Span got;
            const bool found = zqb::attributeValue(*d, name, entry, got);
            requireEqual(found, want.found, "attribute found");
            if (found) {
                requireEqual(got.start, want.start, "attribute start");
                requireEqual(got.end, want.end, "attribute end");
            }
        }
    }
}

void load(FuzzedDataProvider &in) {
    const bool fromFile = in.ConsumeBool();
    const std::string text = in.ConsumeRandomLengthString(3000);
    if (fromFile) {
        const std::string path = scratchPath("select.xml");
        writeBytes(path, text);
        const std::vector<std::string> names = namesOf(text);
        ZQB_readFile(path.c_str(), names.front().c_str());
    } else {
        ZQB_newStream(text.c_str(), 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    zqb::resetFlatState();
    FuzzedDataProvider in(data, size);
    load(in);
    if (!zqb::hasDocument(zqb::flatDocument())) return 0;
    zqb::Document &s = zqb::flatDocument();
    std::vector<std::string> names = namesOf(hostText());
    char buffer[256];

    for (int step = 0; step < 400 && in.remaining_bytes() > 0; ++step) {
        const std::string &name = names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
        const int current = zqb::currentLevel(zqb::flatDocument());
        const uint8_t levelPick = in.ConsumeIntegral<uint8_t>();
        static const int32_t kOddLevels[] = {-1, 30, 31, 0, INT_MIN, INT_MAX};
        int32_t level = levelPick < 224 ? levelPick % (current + 3) - 1 : kOddLevels[levelPick % 6];
        if (level == INT_MIN || level == INT_MAX) level = levelPick % 2 ? 31 : -1;  // the literal adds 1
        oracle::Selection m = oracle::snapshot(s);
        const int op = in.ConsumeIntegralInRange(0, 15);
        switch (op) {
            case 0: case 1: case 2: case 3: case 4: case 5: {
                const Search kind = op < 2 ? Search::First : op < 5 ? Search::Next : Search::Last;
                const int32_t expected = literalSearch(m, kind, name, level);
                requireSame(m, librarySearch(kind, name, level), expected);
                break;
            }
            case 6: {
                const int32_t expected = oracle::deProfundis(m);
                requireSame(m, ZQB_deProfundis(), expected);
                break;
            }
            case 7: {
                // The re-selection a deletion makes: the same ordinal again.
                if (current < 1 || zqb::isStaleEntry(zqb::flatDocument(), current - 1)) break;
                level = current - 1;
                m.table[level].childOrdinal -= 1;
                int32_t expected = literalSearch(m, Search::Next, name, level);
                if (!expected) m.table[level].childOrdinal += 1;
                s.levelTable[level].childOrdinal -= 1;
                const int32_t actual = ZQB_getNextGroup(name.c_str(), level);
                if (!actual) s.levelTable[level].childOrdinal += 1;
                requireSame(m, actual, expected);
                break;
            }
            case 8: {
                // A same-length change anywhere: a tag name, a delimiter, a masked byte.
                static const char kBytes[] = {'a', 'b', '<', '>', '/', '"', ' ', '\n', '\xE1', '\xA2'};
                const int32_t length = static_cast<int32_t>(s.docText.size());
                if (length == 0) break;
                const int32_t at = in.ConsumeIntegralInRange<int32_t>(0, length - 1);
                const char byte = kBytes[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kBytes - 1)];
                zqb::writeInPlace(zqb::flatDocument(), at, std::string(1, byte));
                break;
            }
            case 9: ZQB_newGroup(name.c_str()); break;
            case 10: ZQB_putGroup(name.c_str(), in.ConsumeRandomLengthString(40).c_str()); break;
            case 11: ZQB_newGrpPutVal(name.c_str(), in.ConsumeRandomLengthString(40).c_str()); break;
            case 12: ZQB_delGroup(name.c_str()); break;
            case 13: ZQB_newAttPutVal(name.c_str(), in.ConsumeRandomLengthString(40).c_str()); break;
            case 14: in.ConsumeBool() ? ZQB_newComment("c") : ZQB_delComment(name.c_str()); break;
            default:
                requireSameAttribute(m, name, current);
                ZQB_getAttribute(name.c_str(), buffer);
                break;
        }
    }
    return 0;
}
