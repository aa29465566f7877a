// Rewriting of empty-element tags in one pass that builds the new text.
//
// The scan works on the text as it is after every rewrite so far: the end tag
// a rewrite inserts is scanned too, since a name that ends in '/' gives the
// inserted end tag a "/>" of its own. Inserted bytes wait on a small stack in
// front of the rest of the input; the nearest '<' and the name's end are
// found with cursors that only move forward, so the pass stays linear.
#include "document/empty_tags.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "frame/document.h"

namespace zqb {
namespace {

constexpr int32_t kMaxTagName = 255;

bool blankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

class TagExpander {
public:
    TagExpander(const std::string &text, const std::vector<int32_t> &high, bool shiftTable)
        : in_(text), inHigh_(high), shiftTable_(shiftTable) {
        out_.reserve(text.size() + text.size() / 4);
    }

    void run() {
        for (;;) {
            if (pending_.empty()) {
                const void *slash = std::memchr(in_.data() + next_, '/', in_.size() - next_);
                if (!slash) {
                    copyInputUpTo(in_.size());
                    return;
                }
                copyInputUpTo(static_cast<std::size_t>(static_cast<const char *>(slash) - in_.data()));
            }
            const int32_t j = static_cast<int32_t>(out_.size());
            const bool isSlash = front() == '/';
            take();
            // The scan only looks at a '/' with at least two bytes behind it.
            if (isSlash && remaining() >= 2 && front() == '>') expandAt(j);
        }
    }

    std::string out_;
    std::vector<int32_t> outHigh_;

private:
    std::size_t remaining() const { return pending_.size() + (in_.size() - next_); }
    char front() const { return pending_.empty() ? in_[next_] : pending_.back(); }

    // Moves the next byte of the stream to the end of the new text.
    void take() {
        const int32_t at = static_cast<int32_t>(out_.size());
        if (!pending_.empty()) {
            out_.push_back(pending_.back());
            if (pendingHigh_.back()) outHigh_.push_back(at);
            pending_.pop_back();
            pendingHigh_.pop_back();
            return;
        }
        if (nextHigh_ < inHigh_.size() && inHigh_[nextHigh_] == static_cast<int32_t>(next_)) {
            outHigh_.push_back(at);
            ++nextHigh_;
        }
        out_.push_back(in_[next_++]);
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
        const int32_t shift = static_cast<int32_t>(out_.size()) - static_cast<int32_t>(next_);
        for (; nextHigh_ < inHigh_.size() && inHigh_[nextHigh_] < static_cast<int32_t>(end); ++nextHigh_)
            outHigh_.push_back(inHigh_[nextHigh_] + shift);
        out_.append(in_, next_, end - next_);
        next_ = end;
    }

    // Nearest '<' in out_[1, j), or 0.
    int32_t nearestOpen(int32_t j) {
        for (int32_t p = j - 1; p >= openScanned_; --p)
            if (out_[static_cast<std::size_t>(p)] == '<') {
                lastOpen_ = p;
                break;
            }
        openScanned_ = std::max(openScanned_, j);
        return lastOpen_;
    }

    // First byte of 0x20 or less in out_[start, j), or j. start never goes down.
    int32_t nameEnd(int32_t start, int32_t j) {
        if (start != blankFrom_) {
            blankFrom_ = start;
            if (blankAt_ < start) blankAt_ = -1;
            blankScanned_ = std::max(blankScanned_, start);
        }
        if (blankAt_ < 0) {
            for (; blankScanned_ < j; ++blankScanned_)
                if (blankOrControl(out_[static_cast<std::size_t>(blankScanned_)])) {
                    blankAt_ = blankScanned_;
                    break;
                }
        }
        return blankAt_ >= 0 ? blankAt_ : j;
    }

    // True when out_[start, end) is all '/'. start never goes down.
    bool onlySlashes(int32_t start, int32_t end) {
        if (start != slashFrom_) {
            slashFrom_ = start;
            slashRunEnd_ = start;
        }
        while (slashRunEnd_ < end && out_[static_cast<std::size_t>(slashRunEnd_)] == '/') ++slashRunEnd_;
        return slashRunEnd_ >= end;
    }

    void push(char c, bool high) {
        pending_.push_back(c);
        pendingHigh_.push_back(high);
    }

    // j holds the '/' of a "/>" that has at least one byte behind it.
    void expandAt(int32_t j) {
        const int32_t start = nearestOpen(j) + 1;
        if (start >= j) return;
        const int32_t end = nameEnd(start, j);
        const int32_t length = end - start;
        // An empty name or one of slashes only would give an end tag that
        // holds the same "/>" again, without end; such tags stay as they are.
        if (length == 0 || length > kMaxTagName || onlySlashes(start, end)) return;
        if (out_.size() + remaining() + static_cast<std::size_t>(length) + 2 >
            static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw std::bad_alloc();

        out_[static_cast<std::size_t>(j)] = '>';
        drop();
        // "</" + name + ">", pushed last byte first; the name's bytes keep
        // their incoming bit 7.
        push('>', false);
        auto high = std::lower_bound(outHigh_.begin(), outHigh_.end(), end);
        for (int32_t p = end - 1; p >= start; --p) {
            const bool isHigh = high != outHigh_.begin() && *(high - 1) == p;
            if (isHigh) --high;
            push(out_[static_cast<std::size_t>(p)], isHigh);
        }
        push('/', false);
        push('<', false);
        if (shiftTable_) shiftLevels(start, j, length + 2);
    }

    const std::string &in_;
    const std::vector<int32_t> &inHigh_;
    const bool shiftTable_;
    std::size_t next_ = 0;      // next input byte
    std::size_t nextHigh_ = 0;  // first entry of inHigh_ at or after next_
    std::string pending_;       // inserted bytes not yet scanned, the next one last
    std::vector<bool> pendingHigh_;

    int32_t openScanned_ = 1;  // out_[1, openScanned_) searched for '<'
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
    const std::string_view text(s.docText);
    // The scan looks at positions below docLength - 2 only.
    const std::size_t first = text.find("/>");
    if (first == std::string_view::npos || first + 2 >= text.size()) return;

    // A zero field never moves (every rewrite lies above offset 0), so a zero
    // table, as after a load, needs no shifting.
    TagExpander expander(s.docText, s.highBytes, !tableIsZero());
    expander.run();
    spliceText(0, static_cast<int32_t>(s.docText.size()), expander.out_, &expander.outHigh_);
}

}  // namespace zqb
