/*
 * Gives each test case a reset flat state and an empty folder, and turns counted strings and files
 * into std::string for comparison. SetUp() chooses dir_, on which path(), writeTemp() and load()
 * build, so they work only after it.
 */
#include "flat/flat_state.h"
#include "support/fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace zqbtest {

uint32_t countOf(const char *p) {
    // Unsigned bytes keep values from 0x80 up from sign-extending, and the shifts work on either
    // host byte order. Bytes 05 01 00 00 give 5 + 256 = 261. The pointer must not be null;
    // counted() checks that first.
    const unsigned char *b = reinterpret_cast<const unsigned char *>(p) - 4;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::string counted(const char *p) { return p ? std::string(p, countOf(p)) : std::string("<null>"); }

std::string lastError() { return counted(ZQB_getLastError()); }

std::string stream() { return counted(ZQB_getStream()); }

void LibraryTest::SetUp() {
    zqb::resetFlatState();
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have '/' in their names, which would otherwise nest folders.
    for (char &c : name)
        if (c == '/') c = '_';
    // The process id keeps suites that run at the same time (other build folders) apart.
    dir_ = (std::filesystem::temp_directory_path() / ("zqbdll-test-" + std::to_string(getpid()) + "-" + name)).string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void LibraryTest::TearDown() {
    zqb::resetFlatState();
    // With an error code, a folder that can't be removed raises no filesystem exception here.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string LibraryTest::path(const std::string &name) const {
    return (std::filesystem::path(dir_) / name).string();
}

std::string LibraryTest::writeTemp(const std::string &name, const std::string &bytes) const {
    const std::string p = path(name);
    // Binary mode writes LF unchanged on Windows. The stream closes on return, before the caller
    // opens the file.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p;
}

std::string LibraryTest::readBytes(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string LibraryTest::fileText(const std::string &bytes) {
#ifdef _WIN32
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return "<LF without CR>" + bytes;
        // Drops only a CR directly before a LF; a lone CR stays and shows up in the comparison.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
#else
    return bytes;
#endif
}

bool LibraryTest::load(const std::string &bytes, const std::string &root) {
    return ZQB_readFile(writeTemp("doc.xml", bytes).c_str(), root.c_str()) == 1;
}

}  // namespace zqbtest
