// The state of one document: its text, its selection path, its result
// buffers. Initial values are the default member initializers below.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/high_byte_record.h"
#include "frame/text_buffer.h"

namespace zqb {

constexpr int kLevelCount = 32;   // entries of the selection path
constexpr int kMaxLevel = 30;     // highest level number a selection takes
constexpr int kTextBufferSize = 256;

struct LevelEntry {
    int32_t openStart = 0;
    int32_t nameEnd = 0;
    int32_t childOrdinal = 0;
    int32_t closeStart = 0;
    int32_t closeEnd = 0;

    bool populated() const { return nameEnd != 0 || closeStart != 0; }
    bool operator==(const LevelEntry &o) const {
        return openStart == o.openStart && nameEnd == o.nameEnd && childOrdinal == o.childOrdinal &&
               closeStart == o.closeStart && closeEnd == o.closeEnd;
    }
};

// The snapshot of a call copies the entries in use in whole blocks of this
// many entries.
constexpr int kLevelBlock = 4;
static_assert(kLevelCount % kLevelBlock == 0, "the level table is made of whole blocks");
static_assert(sizeof(LevelEntry) == 5 * sizeof(int32_t), "a level entry's bytes are its fields");

// Stores value as four little-endian bytes at `at`: the count in front of a
// counted string, and the words of a cipher block.
inline void storeLittleEndian32(unsigned char *at, uint32_t value) {
    for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(value >> (8 * b));
}

// A NUL-terminated text whose little-endian byte count stands in the four
// bytes before its first character, all inside this one object.
template <std::size_t N>
struct CountedBuffer {
    unsigned char bytes[4 + N] = {};

    char *text() { return reinterpret_cast<char *>(bytes + 4); }
    const char *publish(uint32_t count) {
        storeLittleEndian32(bytes, count);
        return text();
    }
};

// Where the last selection at each level stood, so the next search at that
// level continues from it instead of counting again from the parent.
struct NextGroupCache {
    struct Record {
        std::string name;
        LevelEntry parent;     // the entry of that level right after the selection
        int32_t matchPos = 0;  // offset of the selected start tag
        int32_t resumeAt = 0;  // where the next search goes on: no start tag of name lies before it behind matchPos
        // resumeAt when the selection saw a start tag of name there (one that
        // opens an element, among children), so the next search takes it
        // untested; -1 otherwise. A change there moves resumeAt off it.
        int32_t tagAt = -1;
        bool children = false;  // the search was one among children (XML's rules)
    };
    Record atLevel[kMaxLevel + 1];
    uint32_t recorded = 0;  // bit k set: atLevel[k] holds a selection
};

// What the running export call changed that a failure part way must take
// back (see frame/rollback.h): the insertions it made, newest last, or the
// document a start put aside.
struct CallJournal {
    static constexpr int kCapacity = 8;
    struct Insertion {
        int32_t at = 0;
        int32_t length = 0;
    };

    bool open = false;
    int count = 0;
    Insertion insertions[kCapacity];
    // A change no insertion list can take back (a removal, a value written
    // over another, more insertions than kCapacity): nothing may fail after it.
    bool irreversible = false;
    // The call started a new document: the old one waits here.
    bool restarted = false;
    bool clearStands = false;  // a failed load leaves the cleared state, not the old document
    bool savedLoaded = false;
    bool savedCrLfLineEnds = false;
    bool savedChanged = false;
    DocText savedText;
    HighByteRecord savedHighBytes;
    HighByteRecord savedEmptyTags;
};

// How a document treats the bytes it was given. The flat exports' document
// is made with both flags; a document of the new interface keeps every byte.
struct DocumentMode {
    // Loading turns CR LF into LF and keeps a file's text only up to the
    // 500-byte window's end rules; saving writes LF as the platform's (or
    // the loaded file's first) line end. Otherwise the bytes go in and out
    // as they are, and new lines take the line end of the line they go into.
    bool textLineEnds = false;
    // Empty-element tags come back as a start and an end tag. Otherwise an
    // empty tag the caller did not change comes back as it was written.
    bool expandEmptyTags = false;
    // XML's rules for what goes in and comes out: character references
    // decoded when a value is read, names and values in UTF-8 checked by
    // XML's Name and Char rules, comment texts checked, the root kept.
    // Otherwise the flat calls' 7-bit rules.
    bool xmlRules = false;
    // The flat exports' document test: a text whose first four bytes are
    // zero (an empty one too) is no document. Otherwise a text loaded or made
    // is the document, whatever its bytes, until it is closed.
    bool zeroWordIsNoDocument = false;
    // A call that succeeds keeps the message an inner search left (the flat
    // exports' way). Otherwise a success clears it, so a routine need not
    // write one that its call would only clear.
    bool successMessages = true;
};

// Whether a selection counts its matches among the parent's children (XML's
// rules) or at any depth inside it (the flat rules, and a descendant search).

// One document: its text, its selection path and the results of the calls
// on it. Nothing outside it changes when a call works on a document.
struct Document {
    DocumentMode mode;

    // The document text, bit 7 set on masked bytes. `docLoaded` false stands
    // for a null block; a loaded block is at least four bytes long for the
    // document test (docText.size() is docLength, the test pads with zeros).
    bool docLoaded = false;
    DocText docText;
    // The bytes that arrived with bit 7 set. The masked text cannot tell them
    // apart from masked bytes; this record gives them back on output.
    HighByteRecord highBytes;
    // Where an empty tag was rewritten as a start and an end tag: for each,
    // the offset of the '<' its name follows (0 when none) and that of the
    // '>' that took the place of its "/>". Output writes the tag back as it
    // was while that '>' and the end tag with the start tag's name still
    // stand side by side (kept only when the mode keeps empty tags). Every
    // edit cuts out or moves a tag's two offsets together: a start tag and
    // its end tag go together or stay.
    HighByteRecord emptyTags;
    // The span of the text that edits touched since the record was made
    // (editedFrom -1: none). A tag wholly outside it stands as the rewrite
    // left it.
    int32_t editedFrom = -1;
    int32_t editedTo = -1;

    std::string fileName;  // last path read
    // The loaded file's first line end was CR LF: a save writes every LF of
    // the text as CR LF, so the file keeps its own line ends.
    bool crLfLineEnds = false;
    // The text changed since it was loaded, made or last saved.
    bool changed = false;

    CountedBuffer<kTextBufferSize> errorText;
    int32_t errorCode = 0;  // a zqb_status, for the new interface
    std::vector<unsigned char> streamText;  // four count bytes, then the text
    std::string valueText;     // the last value read
    std::string encodedValue;  // the value being written, entities encoded

    LevelEntry levelTable[kLevelCount];
    // Every entry from this index on is all zero (the bound may lie above the
    // last entry that is not): the passes over the table stop here. Whatever
    // writes an entry at or behind it raises it; only the state clear and a
    // rollback, which zero or restore the whole table, lower it.
    int32_t levelsInUse = 0;
    int32_t depth = 0;
    int32_t valueStart = 0;
    int32_t valueEnd = 0;
    // Entry left by a group deletion that no longer describes an element, or
    // -1; 0 when the root itself was deleted (entries 0 and 1 are both stale).
    int32_t staleEntry = -1;

    NextGroupCache nextGroupCache;
    // What the last group insertion took for its layout: the next one into
    // the same element, with no other change of the text between, goes
    // right behind it, where the group's own line is the last child's, with
    // the same line end and indentation.
    struct GroupLayoutMemo {
        uint64_t textChanges = ~uint64_t(0);  // textChanges right after it
        int32_t parentOpen = -1;              // the element's start tag
        int32_t parentClose = -1;             // and its end tag (by the flat rules a selection may take another)
        int32_t nextAt = -1;                  // behind the new group's end tag
        std::string indent, closingIndent;
    } groupLayoutMemo;
    // Counts the changes of the text (and of which text the document holds):
    // what was found in it by offset holds while the count stays.
    uint64_t textChanges = 0;
    CallJournal journal;

    // The running selection looks at any depth, by XML's rules too.
    bool descendants = false;
    // Bit k set: the group at level k was found by a search at any depth,
    // so selecting it again by its ordinal counts as that search did.
    uint32_t anyDepthLevels = 0;
    bool childSearch() const { return mode.xmlRules && !descendants; }
};

}  // namespace zqb
