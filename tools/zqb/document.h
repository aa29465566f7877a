// One document of the library's new interface, every byte kept, with the
// tool's words for what goes wrong while it is read and written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "zqb.h"

namespace zqbtool {

class Document {
public:
    Document();  // throws Failure when out of memory
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Loads file ("-": standard input) whose root is called root ("": the
    // file's first element). Throws Failure(kFileFailed) when it cannot be
    // read or holds no such root.
    void load(const std::string &file, const std::string &root);
    // The same for a text of the caller's, named `shown` in messages.
    void loadText(std::string_view text, const std::string &root, const std::string &shown);
    // A new text: declaration, header comment line and the empty root.
    void create(const std::string &root);

    zqb_doc *handle() const { return doc_; }
    // The file as the user named it, "standard input" for "-".
    const std::string &shownName() const { return shown_; }
    const std::string &rootName() const { return root_; }
    bool fromStandardInput() const { return file_ == "-"; }

    // The whole text as it stands; valid until the next call on the document.
    std::string_view text();
    // The text as it was loaded or made.
    const std::string &original() const { return original_; }
    // True when the text differs from the one loaded.
    bool changed();
    // The encoding the loaded text's XML declaration names when it is not
    // UTF-8 ("ISO-8859-1"), else "": values are written in UTF-8, so only
    // ASCII ones mean the same in such a file.
    const std::string &otherEncoding() const { return otherEncoding_; }

    // Replaces path with the text through the library's safe save, with
    // interruptions deferred. Throws Failure(kFileFailed).
    void save(const std::string &path);

    // The library's message of the last failure on this document.
    std::string libraryMessage() const { return zqb_doc_error(doc_); }

private:
    void loaded(zqb_status status, const std::string &root);

    zqb_doc *doc_;
    std::string file_;
    std::string shown_;
    std::string root_;
    std::string original_;
    std::string otherEncoding_;
};

// The system's reason at the end of a library message about path ("Cannot
// open file P: No such file or directory" gives "No such file or
// directory"); the whole message when it has none.
std::string systemReason(const std::string &message, const std::string &path);

// Failure(kRefused, "out of memory") for ZQB_ERR_MEMORY, else Failure(kRefused)
// with the library's message: for refusals the tool has no words of its own for.
[[noreturn]] void failWithLibraryMessage(const Document &doc, zqb_status status);

// Writes bytes to standard output; throws Failure when it cannot.
void writeOut(std::string_view bytes);

}  // namespace zqbtool
