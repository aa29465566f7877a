// A file's extended attributes (ACLs, security labels, user.* notes),
// copied from one file to another.
#pragma once

#include <string>

namespace zqb {

// Gives the open file every extended attribute of the file at from that
// this process may read, and takes from it those the file at from lacks (an
// ACL it got from its folder's default one). An attribute that cannot be
// set or removed is passed over. Nothing when the attributes of from cannot
// be listed, or where the system has no such attributes.
void copyExtendedAttributes(const std::string &from, int to);

}  // namespace zqb
