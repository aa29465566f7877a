// What every function of the new interface does around the engine's routine:
// the null checks, the guard that turns an exception into a failure (and
// takes the call's changes back), and the status and message it leaves.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "crypto/cipher.h"
#include "frame/document.h"
#include "frame/guard.h"
#include "navigation/path.h"
#include "zqb.h"

struct zqb_doc {
    zqb::Document document;
    std::string text;  // the last text zqb_doc_text returned
    zqb::PathMatches path;  // the last path's matches
    zqb::GroupPathCursor groupPathCursor;  // where zqb_group_path's last walk stopped
};

struct zqb_cipher {
    zqb::Cipher cipher;
};

namespace zqb {

// How a call guards the document (frame/guard.h): a change takes a snapshot
// and takes it back when it throws, a reading takes none, a search takes it
// back on any failure.
enum class CallKind { change, reading, search };

// Runs body(document) for the caller's document and returns its status. A
// success leaves no message; some engine routines leave one on success.
template <CallKind kKind = CallKind::change, class Body>
zqb_status onDocument(zqb_doc *doc, Body &&body) noexcept {
    if (!doc) return ZQB_ERR_ARGUMENT;
    Document &d = doc->document;
    d.errorText.text()[0] = '\0';
    d.errorCode = ZQB_OK;
    const auto call = [&]() -> uint8_t { return body(d); };
    const uint8_t done = kKind == CallKind::reading  ? guardedReading(d, call)
                         : kKind == CallKind::search ? guardedSearch(d, call)
                                                     : guardedFlag(d, call);
    if (done) {
        d.errorText.text()[0] = '\0';
        d.errorCode = ZQB_OK;
    } else if (d.errorCode == ZQB_OK) {
        d.errorCode = ZQB_ERR_INTERNAL;
    }
    return static_cast<zqb_status>(d.errorCode);
}

// A caller's text as a view: ZQB_NUL_TERMINATED reads up to the NUL; a null
// text is the empty one when its length is 0. False for a null text of
// another length.
inline bool textView(const char *text, std::size_t length, std::string_view &view) {
    if (!text) {
        view = {};
        return length == 0 || length == ZQB_NUL_TERMINATED;
    }
    view = std::string_view(text, length == ZQB_NUL_TERMINATED ? std::strlen(text) : length);
    return true;
}

// The checks of a name argument: present and within the names' bound.
inline bool nameArgument(Document &d, const char *name) {
    if (!name) return reportError(d, ZQB_ERR_ARGUMENT, "Null name");
    if (!*name) return reportError(d, ZQB_ERR_ARGUMENT, "Empty name");
    if (nameTooLong(name)) return reportError(d, ZQB_ERR_TOO_LONG, "%s", kNameTooLong);
    return true;
}

inline bool documentLoaded(Document &d) {
    return hasDocument(d) || reportError(d, ZQB_ERR_NO_DOCUMENT, "No document: load or create one first");
}

}  // namespace zqb
