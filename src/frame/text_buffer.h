// The document text as one block with a hole (the gap) at the last edit.
// Editing moves the gap to the cut, so an edit costs the bytes between it and
// the previous edit plus the bytes it writes, not the whole text behind it:
// a run of edits from front to back costs time linear in the text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "frame/text_block.h"

namespace zqb {

class DocText {
public:
    // The text's length, gap not counted.
    std::size_t size() const { return block_.size() - gapLength(); }
    bool empty() const { return size() == 0; }

    // The byte at i <= size(); the one at size() is a NUL.
    char operator[](std::size_t i) const { return block_[i < gapStart_ ? i : i + gapLength()]; }

    // The text in front of the gap (offsets from 0) and behind it (offsets
    // from beforeGap().size()): searches read them without moving the gap.
    std::string_view beforeGap() const { return {block_.data(), gapStart_}; }
    std::string_view afterGap() const { return {block_.data() + gapEnd_, block_.size() - gapEnd_}; }

    // Replaces the text [cut, cutEnd) by bytes (not a view of this text).
    // The gap ends up behind the new bytes. Throws std::bad_alloc with the
    // text unchanged when the block cannot grow.
    void replace(std::size_t cut, std::size_t cutEnd, std::string_view bytes) {
        // Bytes that go in at the gap and fit it, as a run of insertions
        // one behind the other makes them: copied in place.
        if (cut == gapStart_ && cutEnd == cut && bytes.size() <= gapLength() && !bytes.empty()) {
            std::memcpy(&block_[gapStart_], bytes.data(), bytes.size());
            gapStart_ += bytes.size();
            return;
        }
        replaceAnywhere(cut, cutEnd, bytes);
    }

    // Writes bytes over as many bytes at pos, wherever the gap is.
    void overwrite(std::size_t pos, std::string_view bytes);

    // Copies the text [from, to) to out, wherever the gap is.
    void copyOut(std::size_t from, std::size_t to, char *out) const;

    // Moves the gap to the end: the text is then contiguous at the returned
    // address, with a NUL behind it, until the next edit. For passes over the
    // whole text, which cost as much as the move.
    char *flat();

    // Makes the text contiguous with room for extra more bytes behind it in
    // the block it already has, and returns its address; null (the text
    // unchanged) when that block lacks the room. The caller writes the longer
    // text there and calls setFlatLength.
    char *flatWithRoom(std::size_t extra);
    void setFlatLength(std::size_t length);

    // Takes text as the whole text, its block's spare room unused: no copy.
    void assign(TextBlock text);
    void clear();

    // A copy of the text.
    std::string str() const;

private:
    std::size_t gapLength() const { return gapEnd_ - gapStart_; }
    void replaceAnywhere(std::size_t cut, std::size_t cutEnd, std::string_view bytes);
    void moveGap(std::size_t to);
    void widenGap(std::size_t room);

    // Text in front of the gap, the gap, the rest of the text. The block
    // keeps a NUL behind its bytes, which is the byte at size().
    TextBlock block_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
};

}  // namespace zqb
