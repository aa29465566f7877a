// Shared by the editing tests: the saved document, snapshots of the state
// an edit may change, and the check that the selection path still names its
// tags in the text.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <string>

#include "flat/flat_state.h"
#include "frame/document.h"
#include "support/fixture.h"

namespace zqbtest {

inline const char *const kNoDocumentMessage = "Execute, successfully, ZQB_readFile first. PLEASE!";
inline const char *const kStaleMessage = "The current group was deleted: select a group first";
inline const char *const kDeclaration = "<?xml version=\"1.0\"?>\n";

// Everything a refused call must leave as it was.
struct Snapshot {
    std::string text;
    std::array<zqb::LevelEntry, zqb::kLevelCount> table;
    int32_t depth, valueStart, valueEnd, staleEntry;

    static Snapshot take() {
        const zqb::Document &s = zqb::flatDocument();
        Snapshot shot{s.docText.str(), {}, s.depth, s.valueStart, s.valueEnd, s.staleEntry};
        for (int e = 0; e < zqb::kLevelCount; ++e) shot.table[size_t(e)] = s.levelTable[e];
        return shot;
    }
    bool operator==(const Snapshot &o) const {
        return text == o.text && table == o.table && depth == o.depth && valueStart == o.valueStart &&
               valueEnd == o.valueEnd && staleEntry == o.staleEntry;
    }
};

// The header comment line of a new document made at time t, without its line feed.
inline std::string headerLineAt(std::time_t t) {
    const std::tm local = *std::localtime(&t);
    char text[128];
    std::snprintf(text, sizeof text, "<!--Made by ZQBDLL version 3.5.1.1, on %02d/%02d/%02d, at %02d:%02d:%02d",
                  local.tm_mday, local.tm_mon + 1, local.tm_year + 1900 - 2000, local.tm_hour, local.tm_min,
                  local.tm_sec);
    std::string line = text;
    line.resize(75, ' ');
    return line + "-->";
}

class EditTest : public LibraryTest {
protected:
    static const zqb::LevelEntry &entry(int e) { return st().levelTable[e]; }

    // The whole document as ZQB_writeFile writes it.
    std::string saved() {
        const std::string file = path("saved.xml");
        EXPECT_EQ(ZQB_writeFile(file.c_str()), 1) << lastError();
        return fileText(readBytes(file));
    }

    bool loadWithProlog(const std::string &body, const std::string &root) {
        return load(kDeclaration + body + "\n", root);
    }

    // A new document's header line, checked against the clock read around the call.
    static ::testing::AssertionResult madeNow(const char *rootName) {
        const std::time_t before = std::time(nullptr);
        if (ZQB_newFile(rootName) != 1) return ::testing::AssertionFailure() << lastError();
        const std::time_t after = std::time(nullptr);
        std::string line = st().docText.str().substr(22, 78);
        for (char &c : line) c = char(c & 0x7F);
        if (line != headerLineAt(before) && line != headerLineAt(after))
            return ::testing::AssertionFailure() << "header line " << line;
        return ::testing::AssertionSuccess();
    }

    // The element held in entry e as the host would see it.
    static std::string element(int e) {
        const zqb::LevelEntry &x = entry(e);
        std::string text(size_t(x.closeEnd - x.openStart), '\0');
        zqb::copyUnmasked(zqb::flatDocument(), x.openStart, x.closeEnd, text.data());
        return text;
    }

    // Each populated entry of the selection path (but a deleted one) names its
    // start tag at openStart and its end tag at closeStart.
    static ::testing::AssertionResult pathNamesItsTags() {
        const zqb::Document &s = zqb::flatDocument();
        const int current = zqb::currentLevel(zqb::flatDocument());
        // The current level's scan stops at levelsInUse: every entry from
        // there on must be zero.
        for (int e = std::max(s.levelsInUse, 0); e < zqb::kLevelCount; ++e)
            if (!(s.levelTable[e] == zqb::LevelEntry()))
                return ::testing::AssertionFailure() << "entry " << e << " set behind levelsInUse " << s.levelsInUse;
        for (int e = 1; e <= current; ++e) {
            if (zqb::isStaleEntry(zqb::flatDocument(), e)) continue;
            const zqb::LevelEntry &x = s.levelTable[e];
            if (!zqb::entryInText(zqb::flatDocument(), x) || x.nameEnd <= x.openStart || x.closeStart < x.nameEnd)
                return ::testing::AssertionFailure() << "entry " << e << " out of order";
            const std::string name = s.docText.str().substr(size_t(x.openStart + 1), size_t(x.nameEnd - x.openStart - 1));
            const unsigned char after = static_cast<unsigned char>(s.docText[size_t(x.nameEnd)]);
            if (s.docText[size_t(x.openStart)] != '<' || !(after == '>' || after <= 0x20))
                return ::testing::AssertionFailure() << "entry " << e << " start tag of " << name;
            if (s.docText.str().compare(size_t(x.closeStart), name.size() + 3, "</" + name + ">") != 0 ||
                x.closeEnd != x.closeStart + int32_t(name.size()) + 3)
                return ::testing::AssertionFailure() << "entry " << e << " end tag of " << name;
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace zqbtest
