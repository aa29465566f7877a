/*
 * Wraps one zqb_doc handle and turns the library's status codes into Failure exceptions that carry
 * an exit status and a message. Loading from a file, standard input or a caller's text ends in
 * loaded(), which on success keeps a copy of the text and notes an encoding other than UTF-8;
 * changed() later compares the current text with that copy. The file name and shown name are set
 * before the library is called, because the error messages are built from them.
 */
#include "document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interruption.h"

namespace zqbtool {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding named in the XML declaration at the start of text (behind a
// byte order mark); "" when there is none.
std::string declaredEncoding(std::string_view text) {
    if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);
    // The blank behind "<?xml" matters: a text starting with "<?xml-stylesheet" has a processing
    // instruction there, not a declaration.
    if (text.substr(0, 5) != "<?xml" || text.size() < 6 || !blank(text[5])) return std::string();
    const std::string_view declaration = text.substr(0, text.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return std::string();
    // Skips the 8 letters of "encoding"; blanks may stand on either side of the equals sign, so
    // encoding = 'ISO-8859-1' gives ISO-8859-1.
    at += 8;
    while (at < declaration.size() && blank(declaration[at])) ++at;
    if (at >= declaration.size() || declaration[at] != '=') return std::string();
    ++at;
    while (at < declaration.size() && blank(declaration[at])) ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return std::string();
    const std::size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos) return std::string();
    return std::string(declaration.substr(at + 1, end - at - 1));
}

bool isUtf8Name(std::string name) {
    for (char &c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // No declared name counts as UTF-8, the default of XML. The comparison uses an upper-cased
    // copy, so "utf-8" passes too.
    return name.empty() || name == "UTF-8" || name == "UTF8";
}

}  // namespace

Document::Document() : doc_(zqb_doc_new(0)) {
    if (!doc_) throw Failure(kRefused, "out of memory");
}

Document::~Document() { zqb_doc_free(doc_); }

void Document::load(const std::string &file, const std::string &root) {
    file_ = file;
    if (file != "-") {
        shown_ = file;
        loaded(zqb_doc_load_file(doc_, file.c_str(), root.empty() ? nullptr : root.c_str()), root);
        return;
    }
    shown_ = "standard input";
    std::string bytes;
    char block[65536];
    std::size_t got;
    // Cleared so that a failed read does not report a reason left by an earlier call; EIO stands
    // in when the read sets none.
    errno = 0;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) bytes.append(block, got);
    if (std::ferror(stdin))
        throw Failure(kFileFailed, std::string("cannot read standard input: ") + std::strerror(errno ? errno : EIO));
    loaded(zqb_doc_load_text(doc_, bytes.data(), bytes.size(), root.empty() ? nullptr : root.c_str()), root);
}

void Document::loadText(std::string_view text, const std::string &root, const std::string &shown) {
    file_.clear();
    shown_ = shown;
    loaded(zqb_doc_load_text(doc_, text.data(), text.size(), root.empty() ? nullptr : root.c_str()), root);
}

void Document::loaded(zqb_status status, const std::string &root) {
    switch (status) {
        case ZQB_OK: break;
        case ZQB_ERR_FILE:
            throw Failure(kFileFailed, "cannot read " + shown_ + ": " + systemReason(libraryMessage(), file_));
        case ZQB_ERR_TOO_LONG: throw Failure(kFileFailed, "cannot read " + shown_ + ": larger than 2 GB");
        // A missing root ends with kFileFailed, not kNotFound: status 1 is kept for what is looked
        // up in a document that did load.
        case ZQB_ERR_NOT_FOUND:
            if (root.empty()) throw Failure(kFileFailed, shown_ + ": no XML element in it");
            throw Failure(kFileFailed, shown_ + ": no root group " + root);
        default: failWithLibraryMessage(*this, status);
    }
    root_ = root;
    // The view holds only until the next call on the document, so its bytes are copied for later
    // comparison.
    const std::string_view now = text();
    original_.assign(now.data(), now.size());
    otherEncoding_ = declaredEncoding(now);
    if (isUtf8Name(otherEncoding_)) otherEncoding_.clear();
}

void Document::create(const std::string &root) {
    file_.clear();
    shown_ = "the new document";
    const zqb_status status = zqb_doc_create(doc_, root.c_str());
    if (status != ZQB_OK) failWithLibraryMessage(*this, status);
    root_ = root;
    // There is no earlier text, so original_ is empty rather than a copy of the new one.
    original_.clear();
    otherEncoding_.clear();
}

std::string_view Document::text() {
    const char *bytes = nullptr;
    std::size_t length = 0;
    const zqb_status status = zqb_doc_text(doc_, &bytes, &length);
    if (status != ZQB_OK) failWithLibraryMessage(*this, status);
    return std::string_view(bytes, length);
}

bool Document::changed() {
    // The library's flag says whether an edit ran; one that wrote the bytes
    // that were there changes nothing.
    return zqb_doc_changed(doc_) && text() != std::string_view(original_);
}

void Document::save(const std::string &path) {
    zqb_status status;
    {
        // The inner block ends the deferral before a Failure is thrown below.
        const InterruptionsDeferred deferred;
        status = zqb_doc_save(doc_, path.c_str());
    }
    if (status == ZQB_ERR_FILE)
        throw Failure(kFileFailed, "cannot write " + path + ": " + systemReason(libraryMessage(), path));
    if (status != ZQB_OK) failWithLibraryMessage(*this, status);
}

std::string systemReason(const std::string &message, const std::string &path) {
    const std::string marker = path + ": ";
    // An empty path would leave just a colon and a blank as the marker, which could match at the
    // wrong place, so the message is then returned whole.
    const std::size_t at = path.empty() ? std::string::npos : message.find(marker);
    return at == std::string::npos ? message : message.substr(at + marker.size());
}

void failWithLibraryMessage(const Document &doc, zqb_status status) {
    if (status == ZQB_ERR_MEMORY) throw Failure(kRefused, "out of memory");
    throw Failure(kRefused, "refused: " + doc.libraryMessage());
}

void writeOut(std::string_view bytes) {
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    // Buffered bytes may fail only when they are flushed, so the flush runs first and both results
    // count.
    if (std::fflush(stdout) != 0 || !ok) throw Failure(kFileFailed, "cannot write standard output");
}

}  // namespace zqbtool
