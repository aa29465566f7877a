// The library, called as a host calls it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "zqbdll.h"

namespace peer {
namespace {

// There is no document handle here: the library keeps the last error itself, so this must run
// before another library call.
Outcome lastError(const char *call) { return failed(std::string(call) + ": " + ZQB_getLastError()); }

}  // namespace

Outcome loadSave(const char *in, const char *out) {
    // Nonzero means success, the reverse of the zqb.h calls. The document read stays inside the
    // library, and ZQB_writeFile takes it from there.
    if (!ZQB_readFile(in, "config")) return lastError("ZQB_readFile");
    if (!ZQB_writeFile(out)) return lastError("ZQB_writeFile");
    return {};
}

Outcome editMiddle(const char *in, const char *out, int middle, const char *newId) {
    if (!ZQB_readFile(in, "config")) return lastError("ZQB_readFile");
    if (!ZQB_getFrstGroup("group", 1)) return lastError("ZQB_getFrstGroup");
    // Starting from the first group, middle steps reach the zero-based position: 0 makes no step,
    // 2 ends on the third group. ZQB_putAttribute then acts on that selection.
    for (int i = 0; i < middle; ++i)
        if (!ZQB_getNextGroup("group", 1)) return lastError("ZQB_getNextGroup");
    if (!ZQB_putAttribute("id", newId)) return lastError("ZQB_putAttribute");
    if (!ZQB_writeFile(out)) return lastError("ZQB_writeFile");
    return {};
}

Outcome readIds(const char *in) {
    if (!ZQB_readFile(in, "config")) return lastError("ZQB_readFile");
    Outcome o;
    char value[256];
    for (bool more = ZQB_getFrstGroup("group", 1); more; more = ZQB_getNextGroup("group", 1)) {
        if (!ZQB_getAttribute("id", value)) return lastError("ZQB_getAttribute");
        ++o.count;
        o.sum += std::atoll(value);
    }
    return o;
}

Outcome build(int items, const char *out) {
    if (!ZQB_newFile("config")) return lastError("ZQB_newFile");
    char value[32];
    for (int i = 0; i < items; ++i) {
        itemValue(i, value, sizeof value);
        // One call adds both the item group and its value.
        if (!ZQB_pokeNewGrpPutVal("item", value)) return lastError("ZQB_pokeNewGrpPutVal");
    }
    if (!ZQB_writeFile(out)) return lastError("ZQB_writeFile");
    return {};
}

Outcome crypt(int texts, int length) {
    Outcome o;
    char text[264];
    for (int i = 0; i < texts; ++i) {
        cryptText(i, length, text);
        const char *token = XMLteaEncrypt(text);
        const char *plain = XMLteaDecrypt(token);
        // The extra byte compares the terminating NUL too, so a longer result does not count:
        // length 5 compares six bytes. The text and its NUL must fit in 264 bytes, so length may
        // be at most 263.
        if (std::memcmp(plain, text, static_cast<std::size_t>(length) + 1) == 0) ++o.count;
    }
    return o;
}

}  // namespace peer
