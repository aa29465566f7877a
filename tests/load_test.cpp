#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "flat/flat_state.h"
#include "document/file_text.h"
#include "document/root.h"
#include "frame/document.h"
#include "oracle/mask_oracle.h"
#include "oracle/root_oracle.h"
#include "oracle/window_reader.h"
#include "support/fixture.h"
#include "zqb.h"

using namespace zqbtest;

namespace {

const char *const kNoDocumentMessage = "Execute, successfully, ZQB_readFile first. PLEASE!";

class LoadTest : public LibraryTest {
protected:
    // The stored text as the host gets it back (bit 7 of masking cleared).
    static std::string hostText() {
        std::string out(st().docText.size(), '\0');
        zqb::copyUnmasked(zqb::flatDocument(), 0, static_cast<int32_t>(out.size()), &out[0]);
        return out;
    }
    static std::string stored(const std::string &bytes) {
        zqb::TextBlock text(bytes);
        zqb::fileBytesToText(text);
        return std::string(text.view());
    }
};

TEST_F(LoadTest, ReadsMasksAndFindsTheRoot) {
    ASSERT_TRUE(load("<?xml version=\"1.0\"?>\r\n<cfg a=\"1\">\r\n  <x>1</x>\r\n</cfg>\r\n", "cfg"));
    EXPECT_EQ(hostText(), "<?xml version=\"1.0\"?>\n<cfg a=\"1\">\n  <x>1</x>\n</cfg>\n");
    EXPECT_EQ(st().levelTable[0], (zqb::LevelEntry{22, 22, 1, 51, 51}));
    EXPECT_EQ(st().levelTable[1], (zqb::LevelEntry{22, 26, 0, 45, 51}));
    EXPECT_EQ(st().depth, 1);
    EXPECT_EQ(st().fileName, path("doc.xml"));
    EXPECT_TRUE(zqb::hasDocument(zqb::flatDocument()));
    EXPECT_EQ(lastError(), "");
}

struct StoredCase {
    const char *name;
    std::string file;
    std::string text;
};

TEST_F(LoadTest, StoresTheTextTheLineWindowStores) {
    const std::string longLine(1200, 'x');
    const StoredCase cases[] = {
        {"blank lines after the root", "<r></r>\n\n  \n\t\n", "<r></r>\n"},
        {"last line without line end", "<r>\n</r>", "<r>\n</r>"},
        {"line over 500 bytes", "<r>" + longLine + "</r>", "<r>" + longLine + "</r>"},
        {"lone CR ends a piece", "<r>\ra</r>\r\r", "<r>\ra</r>\r"},
        {"CR CR LF: the LF after the lone CR is a blank last line", "<r></r>\r\r\n", "<r></r>\r"},
        {"byte 3 in the last window", "<r></r>\nab\x03" "cd</r>\n", "<r></r>\nab"},
        {"whitespace-only file", "  \n \n", "  \n"},
        {"empty file", "", ""},
        {"last line of non-ASCII letters", "<r></r>\n\xC3\xA9\xC3\xA9\n", "<r></r>\n\xC3\xA9\xC3\xA9\n"},
        {"last line of control bytes", "<r></r>\n\x01\x02\n", "<r></r>\n"},
        {"one line of 2400 bytes, blanks last", "<r>" + longLine + longLine + "</r>   ", "<r>" + longLine + longLine + "</r>   "},
        {"lone CRs far in front of a last line of blanks", "<r>\r" + longLine + "\r" + longLine + "\r  \t",
         "<r>\r" + longLine + "\r" + longLine + "\r"},
        {"CR LF far in front of a last line of blanks", "<r>\r\n" + longLine + "\r\n" + longLine + "\r\n  \t",
         "<r>\n" + longLine + "\n" + longLine + "\n"},
    };
    for (const StoredCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stored(c.file), c.text);
        EXPECT_EQ(oracle::windowText(c.file), c.text);
    }
    // A byte 3 well before the last window is ordinary text.
    const std::string early = "<r>\x03</r>\n" + std::string(600, ' ') + "x\n";
    EXPECT_EQ(stored(early), early);
}

TEST_F(LoadTest, StoredTextMatchesTheLineWindowOnGeneratedFiles) {
    std::mt19937 rng(7741);
    // Line contents that matter to the window: text, blanks, controls, byte 3,
    // NUL, non-ASCII.
    static const char alphabet[] = {'a', 'b', '<', '>', ' ', ' ', '\t', '\x01', '\x03', '\0', '\x7F', '\x80', '\xC3',
                                    '\xFF'};
    static const char *const lineEnds[] = {"\n", "\r", "\r\n", "\r\r\n", ""};
    for (int round = 0; round < 3000; ++round) {
        std::string file;
        const unsigned lines = rng() % 12;
        for (unsigned l = 0; l < lines; ++l) {
            const unsigned kind = rng() % 8;
            unsigned length = rng() % 40;
            if (kind == 0) length = 480 + rng() % 560;  // about and over the window
            if (kind == 1) length = 0;                 // blank line
            for (unsigned i = 0; i < length; ++i) {
                const unsigned pick = rng() % 20;
                // Mostly text; the special bytes appear now and then.
                file += pick < 14 ? alphabet[pick % 4] : alphabet[rng() % sizeof(alphabet)];
            }
            if (kind == 2) file.append(rng() % 8, ' ');  // whitespace-only tail of a line
            file += lineEnds[rng() % 5];
        }
        // Files that end every way: blank lines, blanks, controls, non-ASCII.
        switch (rng() % 5) {
            case 0: file.append(rng() % 4, '\n'); break;
            case 1: file += " \t \n  "; break;
            case 2: file += "\x01\x02\r\n"; break;
            case 3: file += "\xC3\xA9"; break;
            default: break;
        }
        SCOPED_TRACE(round);
        ASSERT_EQ(stored(file), oracle::windowText(file));
    }
}

TEST_F(LoadTest, StoredTextMatchesOnLongFilesWithNulsAndByte3) {
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        std::string file;
        while (file.size() < 4000 + rng() % 6000) {
            file.append(rng() % 70, 'a' + static_cast<char>(rng() % 26));
            file += rng() % 3 ? "\n" : "\r\n";
        }
        // A NUL or a byte 3 somewhere, near the end in some rounds.
        const std::size_t at = rng() % 2 ? rng() % file.size() : file.size() - 1 - rng() % 700 % file.size();
        file[at] = rng() % 2 ? '\0' : '\x03';
        file.append(rng() % 3, '\n');
        SCOPED_TRACE(round);
        ASSERT_EQ(stored(file), oracle::windowText(file));
    }
}

// The look at a file's bytes taken piece by piece, however the file is cut,
// is the look at the whole: NUL, CR and bytes with bit 7 at and about every
// cut and at the end, alone and behind one another.
TEST_F(LoadTest, TheLookAtAFilesBytesPieceByPieceIsTheLookAtTheWhole) {
    const char specials[] = {'\0', '\r', '\x80', '\xFF'};
    std::mt19937 rng(17);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(rng() % 300, 'a');
        for (unsigned k = rng() % 4; k > 0 && !bytes.empty(); --k) bytes[rng() % bytes.size()] = specials[rng() % 4];
        const std::size_t piece = 1 + rng() % (rng() % 2 ? 8 : 200);
        for (const bool nulsAndCrs : {true, false}) {
            zqb::FileBytesLook look(nulsAndCrs);
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                look.look(at, bytes.data() + at, std::min(piece, bytes.size() - at));
            const zqb::FileBytesSeen whole = zqb::scanFileBytes(bytes.data(), bytes.size());
            const zqb::FileBytesSeen seen = look.seen(bytes.size());
            SCOPED_TRACE(testing::Message() << "round " << round << ", pieces of " << piece);
            ASSERT_EQ(seen.high, whole.high);
            if (nulsAndCrs) ASSERT_EQ(seen.nulOrCr, whole.nulOrCr);
        }
    }
}

// Large files are read piece by piece into a block whose pages are mapped
// before the read writes them: the text is still the file's by either rules,
// whatever the block's place in its pages, with the first CR, NUL or byte with
// bit 7 in front of, on and behind the bounds of the pieces.
TEST_F(LoadTest, LargeFilesAreStoredWhole) {
    constexpr std::size_t kPiece = 256u << 10;
    struct Special {
        std::size_t at;
        std::string bytes;
    };
    const std::vector<std::vector<Special>> placings = {
        {},
        {{kPiece - 1, "\xC3\xA9"}},
        {{kPiece, "\r\n"}, {3 * kPiece + 7, "\xE2\x82\xAC"}},
        {{kPiece - 1, "\r\n"}, {kPiece + 1, "\xC3\xA9"}},
        {{2 * kPiece + 1, std::string(1, '\0')}},
        {{kPiece + 3, "\r"}, {kPiece + 9, "\xFF"}},
        {{17, "\xC3\xA9"}, {4 * kPiece - 40, "\r\n"}},
    };
    std::mt19937 rng(5);
    for (const std::size_t size : {kPiece - 1, kPiece, kPiece + 1, 4 * kPiece + 4095}) {
        for (std::size_t k = 0; k < placings.size(); ++k) {
            // Whole pieces up to each special's place, blanks to fill: a cut
            // piece could leave a quote open over the root's end tag.
            static const char *const pieces[] = {"<a b=\"1 > 2\">", "text ", "</a>", "\n", "<!-- - -->"};
            std::string file = "<r>\n";
            const auto fillTo = [&](std::size_t to) {
                while (file.size() + 16 < to) file += pieces[rng() % 5];
                if (file.size() < to) file.append(to - file.size(), ' ');
            };
            for (const Special &special : placings[k]) {
                if (special.at + special.bytes.size() + 6 > size) continue;
                fillTo(special.at);
                file += special.bytes;
            }
            fillTo(size - 5);
            file += "\n</r>";
            SCOPED_TRACE(testing::Message() << size << " bytes, placing " << k);
            ASSERT_TRUE(load(file, "r")) << lastError();
            ASSERT_EQ(hostText(), oracle::windowText(file));

            // Every byte kept: the save gives the file back.
            const std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)> doc(zqb_doc_new(0), zqb_doc_free);
            ASSERT_EQ(zqb_doc_load_file(doc.get(), path("doc.xml").c_str(), "r"), ZQB_OK) << zqb_doc_error(doc.get());
            ASSERT_EQ(zqb_doc_save(doc.get(), path("out.xml").c_str()), ZQB_OK) << zqb_doc_error(doc.get());
            ASSERT_EQ(readBytes(path("out.xml")), file);
        }
    }
}

// Files that reach every bound of the window: sizes around and above its 500
// bytes, runs of hundreds of blank bytes or line ends at the end and in the
// middle, a line end at each distance around 500 bytes from the end, NUL bytes
// and byte 3 in front of, inside and behind those places.
class WindowBoundFiles {
public:
    explicit WindowBoundFiles(unsigned seed) : rng_(seed) {}

    // Text lines of 1 to 60 bytes, blanks and markup inside, cut to size.
    std::string textLines(std::size_t size) {
        static const char *const lineEnds[] = {"\n", "\r\n", "\r"};
        const char *lineEnd = lineEnds[rng_() % 3];
        std::string out;
        while (out.size() < size) {
            const unsigned length = 1 + rng_() % 60;
            for (unsigned i = 0; i < length; ++i) out += "ab<>/ c=\""[rng_() % 9];
            out += lineEnd;
        }
        out.resize(size);
        return out;
    }
    // A run of count bytes repeating one of the patterns that hold no text.
    std::string run(std::size_t count) {
        static const char *const patterns[] = {"\n", " ", "\r\n", "\r", " \t\n", "\n\n ", "\t"};
        const std::string pattern = patterns[rng_() % 7];
        std::string out;
        while (out.size() < count) out += pattern;
        out.resize(count);
        return out;
    }
    // A NUL or byte 3 at a random place, in the last 600 bytes, or nowhere.
    void special(std::string &file) {
        if (file.empty()) return;
        const unsigned where = rng_() % 4;
        if (where >= 2) return;
        const std::size_t at = where == 0 ? rng_() % file.size()
                                          : file.size() - 1 - rng_() % std::min<std::size_t>(600, file.size());
        file[at] = rng_() % 2 ? '\0' : '\x03';
    }
    unsigned pick(unsigned n) { return rng_() % n; }

private:
    std::mt19937 rng_;
};

TEST_F(LoadTest, StoredTextMatchesTheLineWindowAtEveryBound) {
    WindowBoundFiles gen(2026);
    auto compare = [&](const std::string &file) {
        ASSERT_EQ(stored(file), oracle::windowText(file)) << "file of " << file.size() << " bytes";
    };

    // Every size up to 3000 bytes, ending in a run of none, a few or hundreds
    // of blank bytes or line ends, some with another run inside.
    for (std::size_t size = 0; size <= 3000; ++size) {
        const std::size_t tails[] = {0, gen.pick(8), 200 + gen.pick(400), 480 + gen.pick(40)};
        const std::size_t tail = std::min(size, tails[gen.pick(4)]);
        std::string file = gen.textLines(size - tail) + gen.run(tail);
        if (gen.pick(3) == 0 && size - tail > 2) {
            const std::size_t at = gen.pick(static_cast<unsigned>(size - tail));
            const std::string inner = gen.run(std::min<std::size_t>(size - tail - at, 100 + gen.pick(600)));
            file.replace(at, inner.size(), inner);
        }
        gen.special(file);
        SCOPED_TRACE(size);
        compare(file);
        if (HasFatalFailure()) return;
    }

    // A line end exactly 497 to 503 bytes before the end, followed by text,
    // by blanks, or by blanks with one letter last; NUL or byte 3 just in front
    // of it, just behind it, or nowhere.
    for (std::size_t size : {503u, 504u, 999u, 1000u, 1001u, 1500u, 2999u}) {
        for (std::size_t distance = 497; distance <= 503 && distance < size; ++distance) {
            for (const char *lineEnd : {"\n", "\r", "\r\n"}) {
                for (int behind = 0; behind < 3; ++behind) {
                    for (int marker = 0; marker < 3; ++marker) {
                        const std::size_t at = size - distance;
                        std::string file = gen.textLines(at) + lineEnd;
                        const std::size_t rest = distance - std::strlen(lineEnd);
                        if (behind == 0) file += std::string(rest, 'x');
                        if (behind == 1) file += std::string(rest, ' ');
                        if (behind == 2) file += std::string(rest - 1, ' ') + "x";
                        if (marker == 1) file[at - 1] = '\0';
                        if (marker == 2) file[at + std::strlen(lineEnd)] = '\x03';
                        compare(file);
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }

    // Runs of hundreds of line ends or blanks behind a document, and in
    // front of one more line, each length around the window's bounds.
    const std::string head = "<cfg>\n  <a>1</a>\n</cfg>\n";
    for (std::size_t base : {0u, 250u, 490u, 600u, 990u, 1490u}) {
        for (std::size_t count = base; count <= base + 20; ++count) {
            std::string atEnd = head + gen.run(count);
            compare(atEnd);
            std::string inside = head + gen.run(count) + "<b/>\n" + gen.run(gen.pick(2) ? 499 : 501);
            gen.special(inside);
            compare(inside);
            if (HasFatalFailure()) return;
        }
    }
}

// The record of incoming non-ASCII bytes a load makes lists exactly the
// stored text's bytes of 0x80 and above (where masking and expansion took them), and the offset the text's making
// gives as free of them is one: on files with such bytes, NULs, CR, CR LF
// and LF at every place around the scans' steps, the window's 500 bytes and
// the end, in front of each other and behind.
TEST_F(LoadTest, RecordOfNonAsciiBytesMatchesTheStoredText) {
    std::string highBytes;
    for (int b = 0x80; b < 0x100; ++b) highBytes += static_cast<char>(b);
    WindowBoundFiles gen(88);
    const std::string specials[] = {"\xC3\xA9", "\x80", "\xFF", std::string(1, '\0'), "\r", "\r\n", "\n", "\x03"};
    std::size_t round = 0;
    const auto check = [&](const std::string &file) {
        const std::string window = oracle::windowText(file);
        const std::size_t firstHigh = std::min(window.size(), window.find_first_of(highBytes));
        zqb::TextBlock text(file);
        const std::size_t plain = zqb::fileBytesToText(text);
        ASSERT_EQ(std::string(text.view()), window);
        ASSERT_LE(plain, firstHigh);
        // The load masks and expands the text: the record travels with the
        // bytes it names.
        oracle::MaskModel model;
        model.text = window;
        for (const char c : window) model.high.push_back(static_cast<unsigned char>(c) >= 0x80);
        ASSERT_TRUE(oracle::maskText(model, 260 * (window.size() + 2)));
        std::vector<int32_t> want;
        for (std::size_t i = 0; i < model.high.size(); ++i)
            if (model.high[i]) want.push_back(static_cast<int32_t>(i));
        load(file, "cfg");
        ASSERT_EQ(st().highBytes.offsets(), want) << "file of " << file.size() << " bytes";
        ++round;
    };
    for (std::size_t size : {0u, 1u, 31u, 64u, 127u, 128u, 129u, 300u, 499u, 500u, 501u, 1000u, 1300u}) {
        for (std::size_t at = 0; at < size; at += 1 + at / 8) {
            for (std::size_t k = 0; k < std::size(specials); ++k) {
                std::string file = gen.textLines(size);
                file.replace(at, std::min(specials[k].size(), size - at), specials[k], 0,
                             std::min(specials[k].size(), size - at));
                // A second special byte of another kind, behind or in front.
                const std::string &other = specials[(k + 1 + at) % std::size(specials)];
                const std::size_t second =
                    gen.pick(2) ? at + 1 + gen.pick(200) : gen.pick(static_cast<unsigned>(at + 1));
                if (second < size && second != at) file[second] = other[0];
                check(file);
                if (HasFatalFailure()) return;
            }
        }
    }
    // Non-ASCII text at the end, behind runs of blanks the window drops or
    // keeps.
    for (std::size_t count : {0u, 10u, 499u, 500u, 501u, 700u})
        for (const char *tail : {"\xC3\xA9", "\xC3\xA9\n", " \xE2\x82\xAC  \n\n"}) {
            check("<cfg>\n</cfg>\n" + gen.run(count) + tail);
            check(gen.textLines(count) + "\n" + tail + gen.run(count));
            if (HasFatalFailure()) return;
        }
    EXPECT_GT(round, 1000u);
}

TEST_F(LoadTest, LastLineKeptWhenTheWindowEndsTheReading) {
    const std::string decl = "<?xml version=\"1.0\"?>\n";
    const std::string doc = "<cfg>\n  <a>1</a>\n</cfg>\n";
    struct EndCase {
        std::string file;
        std::string text;  // what is stored
    };
    std::vector<EndCase> cases;
    // A last line of 499, 500 and 501 bytes with its LF.
    for (std::size_t letters : {487u, 488u, 489u}) {
        const std::string file = decl + "<cfg>" + std::string(letters, 'x') + "</cfg>\n";
        cases.push_back({file, file});
    }
    // Fewer line feeds or blanks behind the document than a window holds: the
    // window stores the document through its last LF.
    for (std::size_t count = 490; count < 500; ++count) {
        cases.push_back({doc + std::string(count, '\n'), doc});
        cases.push_back({doc + std::string(count, ' '), doc});
    }
    // 500 of them: the window behind the document's last line is full, so
    // its first piece (one LF, or all 500 blanks) is taken.
    cases.push_back({doc + std::string(500, '\n'), doc + "\n"});
    cases.push_back({doc + std::string(500, ' '), doc + std::string(500, ' ')});
    // More line feeds than the window holds: those the full windows took are
    // kept, 624 - 500 + 1 bytes in all.
    cases.push_back({doc + std::string(600, '\n'), doc + std::string(101, '\n')});

    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.file.size());
        ASSERT_EQ(oracle::windowText(c.file), c.text);
        ASSERT_TRUE(load(c.file, "cfg")) << lastError();
        EXPECT_EQ(hostText(), c.text);
        ASSERT_EQ(ZQB_writeFile(""), 1);
        EXPECT_EQ(fileText(readBytes(path("doc.xml"))), c.text);
    }
}

TEST_F(LoadTest, FindsTheRootByItsName) {
    struct RootCase {
        const char *file;
        bool found;
        zqb::LevelEntry root;
    };
    const RootCase cases[] = {
        {"<cfg/>\n", true, {0, 4, 0, 5, 11}},                                 // empty root, after the rewrite
        {"<cfg a=\"1\"></cfg>\n", true, {0, 4, 0, 11, 17}},                   // attributes behind a blank
        {"<cfgX></cfgX><cfg></cfg>\n", true, {13, 17, 0, 18, 24}},            // a longer name is no match
        {"<!--<cfg>--><a b=\"<cfg>\"><cfg></cfg></a>\n", true, {25, 29, 0, 30, 36}},  // masked text never matches
        {"<cfg><cfg></cfg></cfg>\n", true, {0, 4, 0, 10, 16}},                 // nesting is not counted
        {"<cfg>\n", false, {0, 4, 0, 0, 0}},
        {"", false, {0, 0, 0, 0, 0}},
    };
    for (const RootCase &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(load(c.file, "cfg"), c.found);
        EXPECT_EQ(st().levelTable[1], c.root);
        EXPECT_EQ(st().levelTable[0].childOrdinal, 1);
        EXPECT_EQ(st().depth, 1);
        if (!c.found) EXPECT_EQ(lastError(), "Can't find ROOT cfg");
    }
}

// By XML's rules the root ends at the end tag that matches its start tag;
// the search passes over every tag of another name at once (keyed on the
// name's first two bytes where it has them). Its result equals the plain
// count over every position, on texts made of the pieces that make or
// nearly make a tag of the name, masked ones included.
TEST_F(LoadTest, RootByXmlRulesEqualsThePlainNestingCount) {
    const std::vector<std::string> pieces = {"<r", "</r", ">", " ", "\t\n", "<rr", "</r >", "</r\t\r\n>", "<r/>", "<",
                                             "/", "r", "x", "\xBCr", "<\xAFr", "</x>", "<x>", "</rr>", "</", "<r>",
                                             "</r>", "<r a=\"1\">", "\xBC", "<rx", "</rx >", "<rx>", "rx", "</r/", "<//",
                                             "<r\xAF", "//r"};
    std::mt19937 rng(20251226);
    for (int round = 0; round < 6000; ++round) {
        std::string text;
        const int count = static_cast<int>(rng() % 40);
        for (int i = 0; i < count; ++i) text += pieces[rng() % pieces.size()];
        // Long runs put the candidates on both sides of a vector's width.
        if (round % 7 == 0) text.insert(rng() % (text.size() + 1), std::string(rng() % 100, 'x'));
        for (const char *name : {"r", "rr", "x", "rx", "rxr", "/r", "r/", "<r", "r\xAF"}) {
            SCOPED_TRACE(::testing::Message() << "name " << name << ", text " << text);
            zqb::Document d;
            d.mode.xmlRules = true;
            d.docText.assign(zqb::TextBlock(text));
            zqb::findRoot(d, name);
            const oracle::RootEntries want = oracle::findRootByXmlRules(text, name);
            ASSERT_EQ(d.levelTable[0], want.span);
            ASSERT_EQ(d.levelTable[1], want.root);
        }
    }
}

TEST_F(LoadTest, RootNotFoundKeepsTheNewPathAndText) {
    const std::string other = writeTemp("other.xml", "<a></a>\n");
    ASSERT_EQ(ZQB_readFile(other.c_str(), "b"), 0);
    EXPECT_EQ(lastError(), "Can't find ROOT b");
    EXPECT_EQ(st().fileName, other);
    EXPECT_EQ(hostText(), "<a></a>\n");
    EXPECT_TRUE(zqb::hasDocument(zqb::flatDocument()));
}

TEST_F(LoadTest, RefusesOverlongArgumentsBeforeAnythingChanges) {
    ASSERT_TRUE(load("<r></r>\n", "r"));
    const std::string before = st().docText.str();
    const std::string longPath = path(std::string(256 - path("").size(), 'p'));
    ASSERT_EQ(longPath.size(), 256u);
    EXPECT_EQ(ZQB_readFile(longPath.c_str(), "r"), 0);
    EXPECT_EQ(lastError(), "Path too long: more than 255 bytes");
    EXPECT_EQ(ZQB_readFile(path("doc.xml").c_str(), std::string(257, 'r').c_str()), 0);
    EXPECT_EQ(lastError(), "ROOT name too long: more than 256 bytes");
    EXPECT_EQ(st().docText.str(), before);
    EXPECT_EQ(st().levelTable[1].closeStart, 3);

    // At the bounds the arguments are taken.
    const std::string longest = longPath.substr(0, 255);
    writeTemp(longest.substr(path("").size()), "<r></r>\n");
    EXPECT_EQ(ZQB_readFile(longest.c_str(), "r"), 1);
    EXPECT_EQ(ZQB_readFile(longest.c_str(), std::string(256, 'r').c_str()), 0);
    EXPECT_EQ(lastError(), "Can't find ROOT " + std::string(255 - 16, 'r'));  // cut to 255 bytes
}

TEST_F(LoadTest, UnreadableFileLeavesNoDocument) {
    std::filesystem::create_directory(path("folder"));
    for (const std::string &bad : {path("missing.xml"), path("folder")}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(load("<r></r>\n", "r"));
        EXPECT_EQ(ZQB_readFile(bad.c_str(), "r"), 0);
        EXPECT_EQ(lastError(), "No such file " + bad + "(pass1/2)");
        EXPECT_FALSE(zqb::hasDocument(zqb::flatDocument()));
        EXPECT_EQ(st().fileName, path("doc.xml"));
        EXPECT_EQ(st().levelTable[1], zqb::LevelEntry());
    }
}

TEST_F(LoadTest, FailedLoadNeverCostsTheLastFile) {
    const std::string a = writeTemp("a.xml", "<r>\n  <x>1</x>\n</r>\n");
    ASSERT_EQ(ZQB_readFile(a.c_str(), "r"), 1);
    EXPECT_EQ(ZQB_readFile(path("missing.xml").c_str(), "r"), 0);
    EXPECT_EQ(ZQB_writeFile(""), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    EXPECT_EQ(readBytes(a), "<r>\n  <x>1</x>\n</r>\n");
}

TEST_F(LoadTest, NullArgumentsReadAsEmpty) {
    EXPECT_EQ(ZQB_readFile(nullptr, "r"), 0);
    EXPECT_EQ(lastError(), "No such file (pass1/2)");
    const std::string p = writeTemp("x.xml", "<r></r>\n");
    // An empty root name looks for "<" followed by '>' or a blank.
    EXPECT_EQ(ZQB_readFile(p.c_str(), nullptr), 0);
    EXPECT_EQ(lastError(), "Can't find ROOT ");
}

TEST_F(LoadTest, SecondLoadReplacesTheDocument) {
    ASSERT_TRUE(load("<a>\xC3\xA9</a>\n", "a"));
    ASSERT_FALSE(st().highBytes.empty());
    const std::string p = writeTemp("b.xml", "<b>x</b>\n");
    ASSERT_EQ(ZQB_readFile(p.c_str(), "b"), 1);
    EXPECT_EQ(hostText(), "<b>x</b>\n");
    EXPECT_TRUE(st().highBytes.empty());
    EXPECT_EQ(st().fileName, p);
}

}  // namespace
