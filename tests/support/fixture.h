// Test support: every case starts from the library's initial state and works
// in a temporary folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "flat/flat_state.h"
#include "frame/state.h"
#include "zqbdll.h"

namespace zqbtest {

// The 32-bit little-endian count in front of a counted string.
uint32_t countOf(const char *counted);

// A counted string as a std::string of its counted bytes.
std::string counted(const char *counted);

std::string lastError();

// The text ZQB_getStream returns, or "<null>".
std::string stream();

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of a file in this case's temporary folder.
    std::string path(const std::string &name) const;
    // Writes bytes to a file in the temporary folder and returns its path.
    std::string writeTemp(const std::string &name, const std::string &bytes) const;
    static std::string readBytes(const std::string &path);
    // The text of a saved file's bytes: on Windows, where each LF is saved as
    // CR LF, those CRs taken out again (a LF saved without its CR shows as a
    // marker in front, so no comparison with a text can pass).
    static std::string fileText(const std::string &bytes);
    // Loads bytes as a file with the given root name.
    bool load(const std::string &bytes, const std::string &root);

    static const zqb::Document &st() { return zqb::flatDocument(); }

private:
    std::string dir_;
};

}  // namespace zqbtest
