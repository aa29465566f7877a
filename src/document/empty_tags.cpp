// Rewriting of empty-element tags in one pass that builds the new text.
//
// The scan works on the text as it is after every rewrite so far: the end tag
// a rewrite inserts is scanned too when it could hold a "/>" of its own (a
// name that ends in '/', say); such bytes wait on a small stack in front of
// the rest of the input. Input is copied to the new text only up to a tag
// that is rewritten, and the nearest '<', the name's end and the run of
// slashes are found with cursors that only move forward, so the pass is
// linear whatever the input.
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

// True when no "/>" in "</" + name + ">" can be rewritten. (One made of the
// end tag's own '/' and a name that starts with '>' has an empty name.)
bool endTagIsInert(const char *name, int32_t length) {
    if (name[length - 1] == '/') return false;
    for (int32_t i = 0; i + 1 < length; ++i)
        if (name[i] == '/' && name[i + 1] == '>') return false;
    return true;
}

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
        for (;;) {
            if (pending_.empty()) {
                if (!expandNextInInput()) return;
                continue;
            }
            const int32_t j = length();
            const bool isSlash = pending_.back() == '/';
            take();
            // The scan only looks at a '/' with at least two bytes behind it.
            if (isSlash && remaining() >= 2 && front() == '>') {
                int32_t start, end;
                if (nameBefore(j, start, end)) expand(j, start, end);
            }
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

    // The text so far: out_, then (while nothing waits on the stack) the
    // input not yet copied.
    int32_t length() const { return static_cast<int32_t>(out_.size()); }
    char at(int32_t pos) const {
        const std::size_t p = static_cast<std::size_t>(pos);
        return p < out_.size() ? out_[p] : in_[next_ + (p - out_.size())];
    }
    std::size_t remaining() const { return pending_.size() + (in_.size() - next_); }
    char front() const { return pending_.empty() ? in_[next_] : pending_.back(); }

    // Moves the byte on top of the stack to the end of the new text.
    void take() {
        if (pendingHigh_.back()) outHigh_.push_back(length());
        out_.push_back(pending_.back());
        pending_.pop_back();
        pendingHigh_.pop_back();
    }

    void drop() {
        if (pending_.empty()) {
            ++next_;
        } else {
            pending_.pop_back();
            pendingHigh_.pop_back();
        }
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
    // less or j. False for a name that is empty, over 255 bytes, or slashes
    // only: those would give an end tag holding the same "/>" again, without
    // end, or one too long to build; such tags stay as they are.
    bool nameBefore(int32_t j, int32_t &start, int32_t &end) {
        start = nearestOpen(j) + 1;
        end = start;
        if (start >= j) return false;
        end = nameEnd(start, j);
        const int32_t size = end - start;
        return size > 0 && size <= kMaxTagName && !onlySlashes(start, end);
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

    // True when [start, end) is all '/'. start never goes down.
    bool onlySlashes(int32_t start, int32_t end) {
        if (start != slashFrom_) {
            slashFrom_ = start;
            slashRunEnd_ = start;
        }
        while (slashRunEnd_ < end && at(slashRunEnd_) == '/') ++slashRunEnd_;
        return slashRunEnd_ >= end;
    }

    void push(char c, bool high) {
        pending_.push_back(c);
        pendingHigh_.push_back(high);
    }

    // Rewrites the "/>" at j (the text so far ends with its '/') as "></" +
    // name + ">"; the name's bytes keep their incoming bit 7.
    void expand(int32_t j, int32_t start, int32_t end) {
        const int32_t size = end - start;
        if (out_.size() + remaining() + static_cast<std::size_t>(size) + 2 >
            static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw std::bad_alloc();  // beyond the 32-bit offsets of the text

        out_[static_cast<std::size_t>(j)] = '>';
        drop();
        if (shiftTable_) shiftLevels(start, j, size + 2);

        char endTag[kMaxTagName + 3];
        endTag[0] = '<';
        endTag[1] = '/';
        std::memcpy(endTag + 2, out_.data() + start, static_cast<std::size_t>(size));
        endTag[size + 2] = '>';
        const std::size_t tagLength = static_cast<std::size_t>(size) + 3;
        const std::size_t firstHigh =
            static_cast<std::size_t>(std::lower_bound(outHigh_.begin(), outHigh_.end(), start) - outHigh_.begin());
        const std::size_t endHigh =
            static_cast<std::size_t>(std::lower_bound(outHigh_.begin(), outHigh_.end(), end) - outHigh_.begin());

        if (endTagIsInert(endTag + 2, size)) {
            // The scan would pass over the whole end tag: it goes straight out.
            const int32_t shift = length() + 2 - start;
            for (std::size_t h = firstHigh; h < endHigh; ++h) outHigh_.push_back(outHigh_[h] + shift);
            out_.append(endTag, tagLength);
            return;
        }
        // Otherwise it is scanned like input: pushed last byte first.
        std::size_t h = endHigh;
        for (std::size_t i = tagLength; i-- > 0;) {
            const int32_t from = start + static_cast<int32_t>(i) - 2;  // where a name byte came from
            const bool isHigh = i >= 2 && i < tagLength - 1 && h > firstHigh && outHigh_[h - 1] == from;
            if (isHigh) --h;
            push(endTag[i], isHigh);
        }
    }

    const std::string_view in_;
    const HighByteRecord &inHigh_;
    const bool shiftTable_;
    std::size_t next_ = 0;      // next input byte not yet copied
    std::string pending_;       // end-tag bytes not yet scanned, the next one last
    std::vector<bool> pendingHigh_;

    int32_t openScanned_ = 1;  // [1, openScanned_) searched for '<'
    int32_t lastOpen_ = 0;
    int32_t blankFrom_ = -1;  // start of the name whose end is sought
    int32_t blankAt_ = -1;    // first blank at or after blankFrom_, once found
    int32_t blankScanned_ = 0;
    int32_t slashFrom_ = -1;
    int32_t slashRunEnd_ = 0;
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
