// The new interface: documents, their life, loading and saving.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "api/api_call.h"
#include "document/host_text.h"
#include "document/output.h"
#include "document/read_file.h"
#include "editing/new_document.h"
#include "frame/rollback.h"
#include "platform/error_text.h"

using zqb::Document;

namespace {

// A load that fails leaves no text behind.
zqb_status closedOnFailure(zqb_doc *doc, zqb_status status) {
    // Any failure closes the document, a refused argument included: a null path given to
    // zqb_doc_load_file also drops what was loaded before. A null doc arrives here with
    // ZQB_ERR_ARGUMENT, hence the second test.
    if (status != ZQB_OK && doc) zqb::closeDocument(doc->document);
    return status;
}

// A null root, or an empty one, stands for the text's first element.
const char *rootArgument(const char *root) { return root && *root ? root : nullptr; }

}  // namespace

extern "C" {

zqb_doc *ZQB_CALL zqb_doc_new(unsigned flags) {
    zqb_doc *doc = new (std::nothrow) zqb_doc;
    if (!doc) return nullptr;
    // The low bit: the flat calls' text (line ends, expanded empty tags).
    const bool flatText = (flags & ZQB_DOC_FLAT & ~ZQB_DOC_FLAT_RULES) != 0;
    doc->document.mode.textLineEnds = flatText;
    doc->document.mode.expandEmptyTags = flatText;
    // No flags give xmlRules without flatText; ZQB_DOC_FLAT_RULES alone turns both off; the low
    // bit turns flatText on and xmlRules off, whatever the other flag says.
    doc->document.mode.xmlRules = !(flags & ZQB_DOC_FLAT_RULES) && !flatText;
    doc->document.mode.successMessages = false;  // every success clears the message
    return doc;
}

void ZQB_CALL zqb_doc_free(zqb_doc *doc) { delete doc; }

// The message lies in the document's own buffer, and every call through onDocument empties it
// first, so a caller who wants to keep it must copy it before the next call.
const char *ZQB_CALL zqb_doc_error(const zqb_doc *doc) {
    return doc ? const_cast<zqb_doc *>(doc)->document.errorText.text() : "No document object";
}

zqb_status ZQB_CALL zqb_doc_status(const zqb_doc *doc) {
    return doc ? static_cast<zqb_status>(doc->document.errorCode) : ZQB_ERR_ARGUMENT;
}

int ZQB_CALL zqb_doc_changed(const zqb_doc *doc) { return doc && doc->document.changed ? 1 : 0; }

zqb_status ZQB_CALL zqb_doc_load_file(zqb_doc *doc, const char *path, const char *root) {
    return closedOnFailure(doc, zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        if (!path || !*path) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "No file name");
        if (root && zqb::nameTooLong(root)) return zqb::reportError(d, ZQB_ERR_TOO_LONG, "%s", zqb::kRootNameTooLong);
        return zqb::readFile(d, path, rootArgument(root), true);
    }));
}

zqb_status ZQB_CALL zqb_doc_load_text(zqb_doc *doc, const char *text, size_t length, const char *root) {
    return closedOnFailure(doc, zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        std::string_view bytes;
        if (!zqb::textView(text, length, bytes)) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null text");
        // Checked before the copy below, so an oversized text costs no allocation.
        if (bytes.size() > static_cast<std::size_t>(zqb::kMaxTextLength))
            return zqb::reportError(d, ZQB_ERR_TOO_LONG, "%s", zqb::kDocumentTooLarge);
        if (root && zqb::nameTooLong(root)) return zqb::reportError(d, ZQB_ERR_TOO_LONG, "%s", zqb::kRootNameTooLong);
        // Copied before the state is cleared, because the caller's bytes may lie in a buffer of
        // this document, such as a value zqb_get returned.
        zqb::TextBlock copy(bytes);
        zqb::clearState(d);
        zqb::failedLoadLeavesNoDocument(d);
        // A text from memory has no file, and a name kept from an earlier load would let
        // zqb_doc_save without a path write over that file.
        d.fileName.clear();
        return zqb::installDocument(d, std::move(copy), rootArgument(root));
    }));
}

zqb_status ZQB_CALL zqb_doc_create(zqb_doc *doc, const char *root) {
    return closedOnFailure(doc, zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        // Unlike in the load calls, null is refused here: there is no text whose first element
        // could stand in for the root.
        if (!root) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null name");
        zqb::closeDocument(d);
        d.fileName.clear();
        return zqb::newFile(d, root);
    }));
}

zqb_status ZQB_CALL zqb_doc_create_from_element(zqb_doc *doc, const char *text, size_t length) {
    return closedOnFailure(doc, zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        std::string_view bytes;
        if (!zqb::textView(text, length, bytes)) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null text");
        if (bytes.size() > static_cast<std::size_t>(zqb::kMaxTextLength))
            return zqb::reportError(d, ZQB_ERR_TOO_LONG, "%s", zqb::kDocumentTooLarge);
        // Taken before closeDocument for the same reason as in zqb_doc_load_text; it also supplies
        // the terminating NUL, which a text passed with a length may lack.
        const std::string copy(bytes);
        zqb::closeDocument(d);
        d.fileName.clear();
        return zqb::newStream(d, copy.c_str(), static_cast<int32_t>(copy.size()));
    }));
}

void ZQB_CALL zqb_doc_close(zqb_doc *doc) {
    if (!doc) return;
    zqb::closeDocument(doc->document);
    // Swapping with an empty temporary gives the memory back, where clear() may keep the capacity.
    // Pointers from zqb_doc_text are invalid from here on.
    std::string().swap(doc->text);
}

zqb_status ZQB_CALL zqb_doc_save(zqb_doc *doc, const char *path) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        if (!zqb::documentLoaded(d)) return 0;
        // A path given by the caller wins over the name kept in the document; a null or empty one
        // falls back to that name.
        const std::string target = path && *path ? path : d.fileName;
        if (target.empty())
            return zqb::reportError(d, ZQB_ERR_ARGUMENT, "No file name: the text was not loaded from a file");
        zqb::SaveFailure failure;
        if (zqb::saveDocument(d, target, failure)) return 1;
        // A failure that carries no error number is reported as EIO, so that the message still
        // names a cause.
        return zqb::reportError(d, ZQB_ERR_FILE, "Cannot %s file %s: %s", failure.opening ? "open" : "write",
                                target.c_str(), zqb::errorText(failure.error ? failure.error : EIO).c_str());
    });
}

// The text returned is a copy held beside the document, so later edits do not alter it. It lasts
// until the next zqb_doc_text that gets past its checks, zqb_doc_close or zqb_doc_free.
zqb_status ZQB_CALL zqb_doc_text(zqb_doc *doc, const char **text, size_t *length) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        if (!text || !length) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null result pointer");
        if (!zqb::documentLoaded(d)) return 0;
        std::string &out = doc->text;
        out.clear();
        // Only a first estimate: the written text may differ in length from docText, and append
        // grows the string when needed. The result pointers are set after the writing, so an
        // exception leaves the caller's variables as they were.
        out.reserve(d.docText.size());
        zqb::writeHostText(d, [&](const char *bytes, std::size_t count) { out.append(bytes, count); });
        *text = out.c_str();
        *length = out.size();
        return 1;
    });
}

}  // extern "C"
