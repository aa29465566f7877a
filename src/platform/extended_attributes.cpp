#include "platform/extended_attributes.h"

#ifdef __linux__
#include <sys/types.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/io_fault.h"
#endif

namespace zqb {

#ifdef __linux__
namespace {

constexpr int kAttempts = 4;  // an attribute may grow between asking its size and reading it

// What a query of the listxattr or getxattr kind gives, read whole into out;
// false when it cannot be read.
template <class Query>
bool readWhole(Query query, std::string &out) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const ssize_t size = query(nullptr, 0);
        if (size < 0) return false;
        out.assign(static_cast<std::size_t>(size), '\0');
        if (size == 0) return true;
        const ssize_t n = query(&out[0], out.size());
        if (n >= 0) {
            out.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

// The names in a list of NUL-terminated names.
std::vector<std::string> names(const std::string &list) {
    std::vector<std::string> out;
    for (std::size_t from = 0; from < list.size();) {
        const std::size_t end = std::min(list.find('\0', from), list.size());
        if (end > from) out.emplace_back(list, from, end - from);
        from = end + 1;
    }
    return out;
}

}  // namespace

void copyExtendedAttributes(const std::string &from, int to) {
    // Without the list of what the file has, the new one is left as it is.
    std::string list;
    if (!readWhole([&](char *b, std::size_t n) { return listxattr(from.c_str(), b, n); }, list)) return;
    const std::vector<std::string> kept = names(list);
    std::string value;
    for (const std::string &name : kept) {
        if (!readWhole([&](char *b, std::size_t n) { return getxattr(from.c_str(), name.c_str(), b, n); }, value))
            continue;
        if (!injectedFault(IoCall::setAttribute)) fsetxattr(to, name.c_str(), value.data(), value.size(), 0);
    }
    if (!readWhole([&](char *b, std::size_t n) { return flistxattr(to, b, n); }, list)) return;
    for (const std::string &name : names(list))
        if (std::find(kept.begin(), kept.end(), name) == kept.end() && !injectedFault(IoCall::setAttribute))
            fremovexattr(to, name.c_str());
}

#else

void copyExtendedAttributes(const std::string &, int) {}

#endif

}  // namespace zqb
