// --backup: the file an edit replaces is kept beside it under another name.
#pragma once

#include <string>

namespace zqbtool {

// True when path names an existing file.
bool fileExists(const std::string &path);

// True when both names lead to one existing file.
bool sameFile(const std::string &a, const std::string &b);

// Makes backup a copy of target (its bytes, mode, times and, where the
// process may give it, its owner), replacing an older backup in one step.
// Throws Failure(kFileFailed).
void keepBackup(const std::string &target, const std::string &backup);

}  // namespace zqbtool
