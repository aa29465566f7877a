// Where a command's document comes from and where an edited one goes: files
// by name, and standard input and output for "-".
#pragma once

#include <memory>
#include <string>

#include "temp_file.h"
#include "zqbdll.h"

namespace zqbtool {

class DocumentFiles {
public:
    // Loads file ("-": standard input) as a document whose root has that
    // name: the library's flag, its message in ZQB_getLastError.
    zqb_flag load(const std::string &file, const std::string &rootName);

    // Saves the whole document to target ("-": standard output) through the
    // library's save. Throws Refusal with the library's message.
    void save(const std::string &target);

private:
    const std::string &tempPath();

    std::unique_ptr<TempFile> temp_;
};

// Writes bytes to standard output; throws std::runtime_error when it cannot.
void writeOut(const std::string &bytes);

}  // namespace zqbtool
