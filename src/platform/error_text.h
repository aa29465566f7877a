// The system's reason for a failed file operation as a short English text
// ("Permission denied"), for messages such as "Cannot open file X: reason".
#pragma once

#include <string>

namespace zqb {

// error is an errno value: the file services report their failures so on
// every system (Windows errors are turned into the nearest errno value).
std::string errorText(int error);

}  // namespace zqb
