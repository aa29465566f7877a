// The built shared library as a host program sees it: loaded with dlopen,
// every export looked up by its plain name, and nothing else exported.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names the library's table must hold, as the build wrote them from its
// one export list: exact names, and patterns ending in '*' for interfaces
// whose names the table may hold any of.
struct ExpectedExports {
    std::set<std::string> names;
    std::vector<std::string> prefixes;
    // A name shorter than the prefix does not match, because compare() then sees only the shorter
    // piece.
    bool covers(const std::string &name) const {
        if (names.count(name)) return true;
        for (const std::string &prefix : prefixes)
            if (name.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }
};

ExpectedExports readExpectedExports() {
    ExpectedExports expected;
    // If the list can't be opened, the loop ends at once and the result is empty; the check for at
    // least 35 names then fails.
    std::ifstream in(ZQB_EXPECTED_EXPORTS);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line.back() == '*')
            expected.prefixes.push_back(line.substr(0, line.size() - 1));
        else
            expected.names.insert(line);
    }
    return expected;
}

// Must stay defined above kExports: globals of one source file are initialized in order of
// definition, and allExports() reads this one.
const ExpectedExports kExpected = readExpectedExports();

// The list's names and every function the new interface's header declares.
std::set<std::string> allExports() {
    std::set<std::string> names = kExpected.names;
    std::ifstream header(ZQB_HEADER_PATH);
    const std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    // Finds a name only where one blank separates it from ZQB_CALL and the parenthesis follows
    // directly; a declaration laid out otherwise would be missed here and then show up as an
    // unexpected export.
    const std::regex declared(R"(ZQB_CALL (zqb_\w+)\()");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), declared); m != std::sregex_iterator(); ++m)
        names.insert((*m)[1]);
    return names;
}

const std::set<std::string> kExports = allExports();

// Reads the length stored in the four bytes in front of the text, lowest byte first: 07 00 00 00
// gives 7. Going byte by byte needs no alignment and doesn't depend on the machine's byte order.
uint32_t countOf(const char *p) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(p) - 4;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

class HostTest : public ::testing::Test {
protected:
    // RTLD_NOW makes an unresolved function reference fail the load here instead of at a later
    // call. A failed load leaves the handle null, which is why the tests using it assert it first.
    static void SetUpTestSuite() { handle_ = dlopen(ZQB_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL); }
    template <class F>
    static F fn(const char *name) {
        // The cast is unchecked: F has to match the export's real signature, and a name that isn't
        // found yields a null pointer.
        return reinterpret_cast<F>(dlsym(handle_, name));
    }
    static void *handle_;
};
void *HostTest::handle_ = nullptr;

TEST_F(HostTest, EveryExportResolves) {
    ASSERT_NE(handle_, nullptr) << dlerror();
    // The flat interface's 35 names at least.
    ASSERT_GE(kExpected.names.size(), 35u);
    for (const std::string &name : kExports) EXPECT_NE(dlsym(handle_, name.c_str()), nullptr) << name;
}

TEST_F(HostTest, DynamicSymbolTableHoldsOnlyTheApi) {
    // The option --defined-only leaves out the symbols the library merely imports.
    const std::string command = "nm -D --defined-only " ZQB_LIBRARY_PATH;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> found;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        // Capital letters mark global symbols: code, weak, data, zero-initialized data and
        // read-only data.
        if (type == "T" || type == "W" || type == "D" || type == "B" || type == "R") found.insert(name);
    }
    // popen() succeeds as soon as a shell starts, so only the exit status tells whether nm itself
    // ran properly.
    ASSERT_EQ(pclose(pipe), 0);
    // The header must contribute at least one name of its own; otherwise a wrong path or a pattern
    // that matches nothing would go unnoticed.
    EXPECT_GT(kExports.size(), kExpected.names.size());
    // Equality of the sets reports a missing export as well as a surplus one.
    EXPECT_EQ(found, kExports);
    // Names taken from the header also need an entry or prefix in the export list, which the set
    // comparison alone doesn't show.
    for (const std::string &name : found) EXPECT_TRUE(kExpected.covers(name)) << name << " is not in the export list";
}

TEST_F(HostTest, CountedStringsThroughTheLoadedLibrary) {
    ASSERT_NE(handle_, nullptr);
    using Text = const char *(*)();
    const char *version = fn<Text>("ZQB_getVersion")();
    EXPECT_STREQ(version, "3.5.1.1");
    EXPECT_EQ(countOf(version), 7u);
    EXPECT_EQ(countOf(fn<Text>("ZQB_getDate")()), 8u);
    EXPECT_EQ(countOf(fn<Text>("ZQB_getLastError")()), 0u);
}

TEST_F(HostTest, ADocumentThroughTheLoadedLibrary) {
    ASSERT_NE(handle_, nullptr);
    using Text = const char *(*)();
    using FromText = unsigned char (*)(const char *, int32_t);
    using Select = unsigned char (*)(const char *, int32_t);
    using Read = unsigned char (*)(const char *, char *);
    using Reset = unsigned char (*)();
    const std::string stream = "<cfg><item id=\"7\">caf\xC3\xA9</item></cfg>";
    ASSERT_EQ(fn<Reset>("ZQB_reset")(), 1);
    ASSERT_EQ(fn<FromText>("ZQB_newStream")(stream.c_str(), 0), 1);
    const char *text = fn<Text>("ZQB_getStream")();
    ASSERT_NE(text, nullptr);
    // Built from the stored count rather than up to the first NUL, so a wrong count fails the
    // comparison.
    EXPECT_EQ(std::string(text, countOf(text)), stream);
    ASSERT_EQ(fn<Select>("ZQB_getFrstGroup")("item", 1), 1);
    char value[256];
    ASSERT_EQ(fn<Read>("ZQB_getAttribute")("id", value), 1);
    EXPECT_STREQ(value, "7");
    // Asking for the selected element's own name yields its text, here with the two-byte letter
    // unchanged, while "id" above yields the attribute's value.
    ASSERT_EQ(fn<Read>("ZQB_getAttribute")("item", value), 1);
    EXPECT_STREQ(value, "caf\xC3\xA9");
    EXPECT_EQ(fn<Read>("ZQB_getAttribute")("none", value), 0);
    const char *error = fn<Text>("ZQB_getLastError")();
    EXPECT_EQ(std::string(error, countOf(error)), "Can't find attribute none");
    EXPECT_EQ(fn<Reset>("ZQB_reset")(), 1);
}

}  // namespace
