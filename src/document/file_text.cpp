// A file's text is delivered in pieces through a 500-byte window: each piece
// runs through the first CR or LF in the window (or is the whole window), and
// the window is topped up from the file by as many bytes as the piece took.
// Positions that hold no file text carry the fill byte 3. This file computes,
// in one pass over the whole file held in memory, exactly the text that window
// stores:
// - while the file keeps the window full the pieces are the file verbatim;
// - from the first top-up that comes short on, a piece is only taken while the
//   window, up to its first byte 3, still holds a byte above 0x20, and the
//   window's text ends at a byte 3 (a line of blanks at the end of a file is
//   dropped, and so is whatever follows a byte 3 there);
// - moving the rest of the window to its front stops at a NUL and fills the
//   rest of the moved bytes with NULs.
#include "document/file_text.h"

#include <algorithm>
#include <cstring>

#include "frame/byte_kernels.h"

namespace zqb {
namespace {

constexpr std::size_t kWindow = 500;
constexpr char kFill = 3;

// CR LF to LF in place, none of the bytes in front of plainTo being a CR; true
// when a lone CR remains.
bool translateLineEnds(TextBlock &bytes, std::size_t plainTo) {
    const std::size_t cr = bytes.find('\r', plainTo);
    if (cr == TextBlock::npos) return false;
    bool loneCr = false;
    bytes.resize(cr + dropCrBeforeLf(&bytes[cr], bytes.size() - cr, &loneCr));
    return loneCr;
}

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// Offset of the first line end in x[from, from + count), or count.
std::size_t lineEndIn(const TextBlock &x, std::size_t from, std::size_t count, bool loneCr) {
    const char *p = x.data() + from;
    if (!loneCr) {
        const void *lf = std::memchr(p, '\n', count);
        return lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - p) : count;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (isLineEnd(p[i])) return i;
    return count;
}

// Offset of the first fill byte in x[from, from + count), or count.
std::size_t fillIn(const TextBlock &x, std::size_t from, std::size_t count) {
    const void *fill = std::memchr(x.data() + from, kFill, count);
    return fill ? static_cast<std::size_t>(static_cast<const char *>(fill) - (x.data() + from)) : count;
}

// A byte above 0x20 is text; bytes of 0x80 and above count too, so a last
// line of non-ASCII letters is kept.
bool holdsText(const TextBlock &x, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (static_cast<unsigned char>(x[i]) > 0x20) return true;
    return false;
}

// The NULs the window move writes: from the first NUL among the moved bytes
// to the end of the window. Runs only grow forward, so each byte is looked at
// once.
class NulRuns {
public:
    // None of the bytes of x in front of from is a NUL.
    NulRuns(TextBlock &x, std::size_t from) : x_(x), next_(std::min(x.find('\0', from), x.size())) {}

    std::size_t first() const { return next_; }

    // The window move of the bytes x[from, to).
    void move(std::size_t from, std::size_t to) {
        if (next_ < from) {
            // Inside a run already blanked the next NUL is the first byte.
            next_ = from < blankedTo_ ? from : std::min(x_.find('\0', from), x_.size());
        }
        if (next_ >= to) return;
        const std::size_t start = std::max(next_, blankedTo_);
        if (start < to) std::memset(&x_[start], 0, to - start);
        blankedTo_ = std::max(blankedTo_, to);
    }

private:
    TextBlock &x_;
    std::size_t next_;
    std::size_t blankedTo_ = 0;
};

// Length of the text the window stores from x (which it may blank in part).
// None of the bytes of x in front of nulFrom is a NUL.
std::size_t storedLength(TextBlock &x, bool loneCr, std::size_t nulFrom) {
    const std::size_t n = x.size();
    NulRuns nuls(x, nulFrom);
    std::size_t start = 0;  // window start
    std::size_t length = 0;  // window length
    std::size_t filePos = 0;
    bool atEnd = false;
    std::size_t lineEnd = 0;  // first line end in the window, or length
    std::size_t stored = 0;

    // A piece is ready at the window's start: it is stored.
    auto takePiece = [&] {
        lineEnd = lineEndIn(x, start, length, loneCr);
        stored = start + (lineEnd < length ? lineEnd + 1 : length);
    };

    // Every position behind a line end starts a window of 500 file bytes once
    // the window gets there, and the pieces before it are the file verbatim,
    // as long as those windows held no NUL and the file filled them. So the
    // walk can start at the last such position, with the piece that window
    // holds already taken (the very next top-up may end the reading).
    const std::size_t quiet = nuls.first();
    if (quiet > kWindow) {
        // The last line end in front of quiet - kWindow, by the vector
        // search from the back (a file of one long line has none).
        const std::size_t before = quiet - kWindow;
        std::size_t e = findLastByte(x.data(), before, '\n');
        if (loneCr) {
            const std::size_t from = e == before ? 0 : e + 1;
            const std::size_t cr = findLastByte(x.data() + from, before - from, '\r');
            if (cr != before - from) e = from + cr;
        }
        if (e != before) {
            start = e + 1;
            length = kWindow;
            filePos = start + kWindow;
            takePiece();
        }
    }

    for (;;) {
        bool more;
        if (lineEnd < length) {
            // The piece ended at a line end: keep the rest, top up.
            nuls.move(start + lineEnd + 1, start + length);
            const std::size_t kept = length - lineEnd - 1;
            const std::size_t wanted = lineEnd + 1;
            start += wanted;
            if (!atEnd && n - filePos >= wanted) {
                filePos += wanted;
                more = true;
            } else {
                const std::size_t got = atEnd ? 0 : n - filePos;
                atEnd = true;
                filePos = n;
                length = kept + fillIn(x, start + kept, got);
                more = holdsText(x, start, fillIn(x, start, length));
            }
        } else {
            // The whole window was taken: a fresh window.
            start = filePos;
            if (!atEnd && n - filePos >= kWindow) {
                filePos += kWindow;
                length = kWindow;
                more = true;
            } else {
                const std::size_t got = atEnd ? 0 : n - filePos;
                atEnd = true;
                filePos = n;
                length = fillIn(x, start, got);
                more = length > 0;
            }
        }
        if (!more) return stored;
        takePiece();
    }
}

}  // namespace

void FileBytesLook::look(std::size_t at, const char *piece, std::size_t n) {
    if (seen_.nulOrCr != kNone && seen_.high != kNone) return;
    FileBytesSeen here{n, n};
    if (seen_.nulOrCr == kNone)
        here = scanFileBytes(piece, n);
    else
        here.high = findHighByte(piece, n);
    if (seen_.nulOrCr == kNone && here.nulOrCr < n) seen_.nulOrCr = at + here.nulOrCr;
    if (seen_.high == kNone && here.high < n) seen_.high = at + here.high;
}

FileBytesSeen FileBytesLook::seen(std::size_t size) const {
    return {std::min(seen_.nulOrCr, size), std::min(seen_.high, size)};
}

std::size_t fileBytesToText(TextBlock &bytes) {
    // One pass finds where the first NUL or CR and the first byte with bit 7
    // stand: most files hold neither of the first two, and the searches for
    // them start there.
    return fileBytesToText(bytes, scanFileBytes(bytes.data(), bytes.size()));
}

std::size_t fileBytesToText(TextBlock &bytes, FileBytesSeen seen) {
    // The bytes in front of the first NUL or CR stay as they are.
    const bool loneCr = translateLineEnds(bytes, seen.nulOrCr);
    bytes.resize(storedLength(bytes, loneCr, seen.nulOrCr));
    return std::min(std::min(seen.nulOrCr, seen.high), bytes.size());
}

}  // namespace zqb
