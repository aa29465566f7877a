// What the tool takes as the name of a group or attribute.
#pragma once

#include <string>

namespace zqbtool {

// Empty when name is an XML name (a letter, '_' or ':' first, then also
// digits, '.' and '-'; bytes from 0x80 up are taken as parts of UTF-8
// letters), else what is wrong with it, for a message.
std::string nameProblem(const std::string &name);

}  // namespace zqbtool
