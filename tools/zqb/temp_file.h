// A new file of its own in the temporary folder, removed when it goes: the
// library reads and writes files by name, so standard input and output pass
// through one.
#pragma once

#include <string>

namespace zqbtool {

class TempFile {
public:
    TempFile();  // throws std::runtime_error when none can be made
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::string &path() const { return path_; }

private:
    std::string path_;
};

}  // namespace zqbtool
