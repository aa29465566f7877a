// Rewriting of empty-element tags in one pass that builds the new text.
//
// An empty tag whose name is empty, longer than 255 bytes or ends in '/'
// stays as it is (the end tag of a name ending in '/' would end in a "/>" of
// its own and start a chain of ever longer rewrites). So the end tag a
// rewrite inserts never holds a "/>" that is rewritten in turn: one at its
// start has an empty name, and one inside its name gets that same name with
// a '/' in front, which stayed unrewritten before for one of those three
// reasons. The scan therefore goes on behind the inserted end tag. Input is
// copied to the new text only up to a tag that is rewritten, and the nearest
// '<' and the name's end are found with cursors that only move forward, so
// the pass is linear whatever the input.
#include "document/empty_tags.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/text_search.h"
#include "frame/document.h"

namespace zqb {
namespace {

constexpr int32_t kMaxTagName = 255;

bool blankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The next position at or after from that holds the '/' of a "/>" with at
// least one byte behind it (the scan looks no further), or npos.
std::size_t nextEmptyTagEnd(std::string_view text, std::size_t from) {
    for (std::size_t q = findByte(text, from, '/'); q != std::string_view::npos && q + 2 < text.size();
         q = findByte(text, q + 1, '/'))
        if (text[q + 1] == '>') return q;
    return std::string_view::npos;
}

class TagExpander {
public:
    TagExpander(std::string_view text, const HighByteRecord &high, bool shiftTable)
        : in_(text), inHigh_(high), shiftTable_(shiftTable) {
        out_.reserve(text.size() + text.size() / 2);
    }

    void run() {
        while (expandNextInInput()) {
        }
    }

    std::string out_;
    std::vector<int32_t> outHigh_;

private:
    // Rewrites the next empty tag that stands in the input, copying the input
    // up to it; false (with the rest copied) when there is none.
    bool expandNextInInput() {
        for (std::size_t from = next_;;) {
            const std::size_t q = nextEmptyTagEnd(in_, from);
            if (q == std::string::npos) {
                copyInputUpTo(in_.size());
                return false;
            }
            const int32_t j = static_cast<int32_t>(out_.size() + (q - next_));
            int32_t start, end;
            if (nameBefore(j, start, end)) {
                copyInputUpTo(q + 1);
                expand(j, start, end);
                return true;
            }
            from = q + 1;
            // A name that starts with a blank or runs over 255 bytes stays so
            // until a '<' gives a new start: no tag before it is rewritten.
            if (end - start > kMaxTagName || blankOrControl(at(start))) {
                from = findByte(in_, from, '<');
                if (from == std::string::npos) from = in_.size();
            }
        }
    }

    // The text so far: out_, then the input not yet copied.
    int32_t length() const { return static_cast<int32_t>(out_.size()); }
    char at(int32_t pos) const {
        const std::size_t p = static_cast<std::size_t>(pos);
        return p < out_.size() ? out_[p] : in_[next_ + (p - out_.size())];
    }

    void copyInputUpTo(std::size_t end) {
        const int32_t shift = length() - static_cast<int32_t>(next_);
        inHigh_.forEachIn(static_cast<int32_t>(next_), static_cast<int32_t>(end),
                          [&](int32_t offset) { outHigh_.push_back(offset + shift); });
        out_.append(in_, next_, end - next_);
        next_ = end;
    }

    // The name [start, end) of the empty tag whose "/>" stands at j: from
    // behind the nearest '<' below j (or from 1) to the first byte of 0x20 or
    // less or j. False for a name that stays unrewritten (see the top).
    bool nameBefore(int32_t j, int32_t &start, int32_t &end) {
        start = nearestOpen(j) + 1;
        end = start;
        if (start >= j) return false;
        end = nameEnd(start, j);
        const int32_t size = end - start;
        return size > 0 && size <= kMaxTagName && at(end - 1) != '/';
    }

    // Nearest '<' in [1, j), or 0. j never goes down.
    int32_t nearestOpen(int32_t j) {
        for (int32_t p = j - 1; p >= openScanned_; --p)
            if (at(p) == '<') {
                lastOpen_ = p;
                break;
            }
        openScanned_ = std::max(openScanned_, j);
        return lastOpen_;
    }

    // First byte of 0x20 or less in [start, j), or j. start never goes down.
    int32_t nameEnd(int32_t start, int32_t j) {
        if (start != blankFrom_) {
            blankFrom_ = start;
            if (blankAt_ < start) blankAt_ = -1;
            blankScanned_ = std::max(blankScanned_, start);
        }
        if (blankAt_ < 0) {
            for (; blankScanned_ < j; ++blankScanned_)
                if (blankOrControl(at(blankScanned_))) {
                    blankAt_ = blankScanned_;
                    break;
                }
        }
        return blankAt_ >= 0 ? blankAt_ : j;
    }

    // Rewrites the "/>" at j (the text so far ends with its '/') as "></" +
    // name + ">"; the name's bytes keep their incoming bit 7.
    void expand(int32_t j, int32_t start, int32_t end) {
        const int32_t size = end - start;
        if (out_.size() + (in_.size() - next_) + static_cast<std::size_t>(size) + 2 >
            static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw std::bad_alloc();  // beyond the 32-bit offsets of the text

        out_[static_cast<std::size_t>(j)] = '>';
        ++next_;  // the input's '>'
        if (shiftTable_) shiftLevels(start, j, size + 2);

        const auto firstHigh = std::lower_bound(outHigh_.begin(), outHigh_.end(), start) - outHigh_.begin();
        const auto endHigh = std::lower_bound(outHigh_.begin(), outHigh_.end(), end) - outHigh_.begin();
        const int32_t shift = length() + 2 - start;
        for (auto h = firstHigh; h < endHigh; ++h) outHigh_.push_back(outHigh_[static_cast<std::size_t>(h)] + shift);
        char endTag[kMaxTagName + 3];
        endTag[0] = '<';
        endTag[1] = '/';
        std::memcpy(endTag + 2, out_.data() + start, static_cast<std::size_t>(size));
        endTag[size + 2] = '>';
        out_.append(endTag, static_cast<std::size_t>(size) + 3);
    }

    const std::string_view in_;
    const HighByteRecord &inHigh_;
    const bool shiftTable_;
    std::size_t next_ = 0;  // next input byte not yet copied

    int32_t openScanned_ = 1;  // [1, openScanned_) searched for '<'
    int32_t lastOpen_ = 0;
    int32_t blankFrom_ = -1;  // start of the name whose end is sought
    int32_t blankAt_ = -1;    // first blank at or after blankFrom_, once found
    int32_t blankScanned_ = 0;
};

bool tableIsZero() {
    for (const LevelEntry &e : state().levelTable)
        if (e.openStart || e.nameEnd || e.closeStart || e.closeEnd) return false;
    return true;
}

}  // namespace

void expandEmptyTags() {
    LibraryState &s = state();
    const std::string_view text(s.docText.flat(), s.docText.size());
    if (nextEmptyTagEnd(text, 0) == std::string_view::npos) return;

    // A zero field never moves (every rewrite lies above offset 0), so a zero
    // table, as after a load, needs no shifting.
    TagExpander expander(text, s.highBytes, !tableIsZero());
    expander.run();
    installText(std::move(expander.out_), std::move(expander.outHigh_));
}

}  // namespace zqb
