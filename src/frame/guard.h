// Calls are thin: they check their arguments, call the internal routine and
// turn an exception into a failure, so none crosses the boundary. A call that
// fails so leaves the document as it was (frame/rollback.h).
#pragma once

#include <cstring>
#include <new>

#include "frame/errors.h"
#include "frame/rollback.h"

namespace zqb {

template <class Result, class Body>
Result guarded(Document &d, Result failure, Body &&body) noexcept {
    CallRollback rollback(d);
    try {
        return body();
    } catch (const std::bad_alloc &) {
        rollback.undo();
        reportError(d, ZQB_ERR_MEMORY, "%s", kOutOfMemory);
    } catch (...) {
        rollback.undo();
        reportError(d, ZQB_ERR_INTERNAL, "%s", kInternalError);
    }
    return failure;
}

template <class Body>
uint8_t guardedFlag(Document &d, Body &&body) noexcept {
    return guarded<uint8_t>(d, 0, static_cast<Body &&>(body));
}

// For a call whose every change stands behind its last step that can fail:
// a reading (the value span and the message) or a single selection (the
// level table and the recorded selection, see selectGroupSpan). There is
// nothing to take back, so no snapshot is taken. The running call of an
// outer one still takes its own.
template <class Body>
uint8_t guardedReading(Document &d, Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        reportError(d, ZQB_ERR_MEMORY, "%s", kOutOfMemory);
    } catch (...) {
        reportError(d, ZQB_ERR_INTERNAL, "%s", kInternalError);
    }
    return 0;
}

// For a call that selects as it searches: a failure, reported as well as
// thrown, leaves the document as it was.
template <class Body>
uint8_t guardedSearch(Document &d, Body &&body) noexcept {
    CallRollback rollback(d);
    const uint8_t found = guardedFlag(d, static_cast<Body &&>(body));
    if (!found) rollback.undo();
    return found;
}

// Hosts pass null for an empty text.
inline const char *textArg(const char *text) { return text ? text : ""; }

inline bool nameTooLong(const char *name) { return std::strlen(name) > kMaxNameLength; }

}  // namespace zqb
