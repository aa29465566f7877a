/*
 * Creates an empty file under a unique name in the temporary folder and keeps only the name, which
 * the destructor uses to remove it.
 */
#include "temp_file.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zqbtool {

TempFile::TempFile() {
#ifdef _WIN32
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    // A unique number of 0 makes GetTempFileNameA create the file too.
    if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, "zqb", 0, name) == 0)
        throw std::runtime_error("cannot make a temporary file");
    path_ = name;
#else
    const char *folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/zqb-XXXXXX";
    // mkstemp writes the final name over the X's, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    // Cuts the 11 characters of "/zqb-XXXXXX", leaving the folder.
    if (fd < 0) throw std::runtime_error("cannot make a temporary file in " + pattern.substr(0, pattern.size() - 11));
    close(fd);
    path_ = name.data();
#endif
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

}  // namespace zqbtool
