/*
 * Lets library calls that take a file name serve standard input and output as well, by way of a
 * temporary file. For "-", load() copies the input into that file and has the library read it;
 * save() has the library write it and then copies it out, so nothing reaches standard output when
 * the library's save fails.
 */
#include "document_io.h"

#include <cstdio>
#include <stdexcept>

#include "failure.h"
#include "zqbdll.h"

namespace zqbtool {
namespace {

std::string readAll(std::FILE *from, const std::string &what) {
    std::string bytes;
    char block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, from)) > 0) bytes.append(block, got);
    if (std::ferror(from)) throw std::runtime_error("cannot read " + what);
    return bytes;
}

void writeBytes(const std::string &path, const std::string &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands before ok so that the file is closed after a failed write too; closing can
    // also be the point where buffered bytes fail.
    ok = file && std::fclose(file) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write the temporary file " + path);
}

std::string readBytes(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot read the temporary file " + path);
    std::string bytes = readAll(file, path);
    std::fclose(file);
    return bytes;
}

}  // namespace

const std::string &DocumentFiles::tempPath() {
    // Made on first use and then kept, so loading and saving "-" through one object share one
    // file.
    if (!temp_) temp_ = std::make_unique<TempFile>();
    return temp_->path();
}

zqb_flag DocumentFiles::load(const std::string &file, const std::string &rootName) {
    std::string path = file;
    if (file == "-") {
        path = tempPath();
        writeBytes(path, readAll(stdin, "standard input"));
    }
    return ZQB_readFile(path.c_str(), rootName.c_str());
}

void DocumentFiles::save(const std::string &target) {
    const std::string &path = target == "-" ? tempPath() : target;
    if (!ZQB_writeFile(path.c_str())) throw Refusal(ZQB_getLastError());
    if (target == "-") writeOut(readBytes(path));
}

void writeOut(const std::string &bytes) {
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (std::fflush(stdout) != 0 || !ok) throw std::runtime_error("cannot write standard output");
}

}  // namespace zqbtool
