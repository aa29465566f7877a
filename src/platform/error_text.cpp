/*
 * Copies strerror's text into a string, as a later call may overwrite it.
 */
#include "platform/error_text.h"

#include <cstring>

namespace zqb {

std::string errorText(int error) { return std::strerror(error); }

}  // namespace zqb
