// A host may call the library from its own static initializers, which can
// run before the library's (they do here: the test program's objects come
// first in the link). The library then needs none of its own to have run:
// what it sets up once (the choice of vector kernels) it sets up on first use.
#include <gtest/gtest.h>

#include <string>

#include "zqb.h"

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

const std::string readByAStaticInitializer = readBeforeMain();

TEST(StaticInitTest, TheLibraryWorksFromAHostsStaticInitializers) { EXPECT_EQ(readByAStaticInitializer, "8080"); }

}  // namespace
