// A host may call the library from its own static initializers, which can
// run before the library's (they do here: the test program's objects come
// first in the link). The library then needs none of its own to have run:
// what it sets up once (the choice of vector kernels) it sets up on first use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zqb.h"
#include "zqbdll.h"

namespace {

// A load, which masks and searches with the vector kernels, and a read.
std::string readBeforeMain() {
    zqb_doc *doc = zqb_doc_new(0);
    const char text[] = "<cfg>\n  <!-- \"a\" -->\n  <server port=\"8080\"/>\n</cfg>\n";
    std::string value = "<not read>";
    const char *v = nullptr;
    size_t n = 0;
    if (zqb_doc_load_text(doc, text, sizeof text - 1, nullptr) == ZQB_OK && zqb_select_first(doc, "server", 1) == ZQB_OK &&
        zqb_get(doc, "port", &v, &n) == ZQB_OK)
        value.assign(v, n);
    zqb_doc_free(doc);
    return value;
}

// The same through the flat exports, whose one document is made on first
// use, whichever call comes first.
std::string flatReadBeforeMain() {
    char value[256] = "<not read>";
    const char text[] = "<cfg><server port=\"8080\"/></cfg>";
    if (!ZQB_newStream(text, 0) || !ZQB_getFrstGroup("server", 1) || !ZQB_getAttribute("port", value))
        std::strcpy(value, "<not read>");
    ZQB_reset();
    return value;
}

const std::string readByAStaticInitializer = readBeforeMain();
const std::string flatReadByAStaticInitializer = flatReadBeforeMain();

TEST(StaticInitTest, TheLibraryWorksFromAHostsStaticInitializers) {
    EXPECT_EQ(readByAStaticInitializer, "8080");
    EXPECT_EQ(flatReadByAStaticInitializer, "8080");
}

}  // namespace
