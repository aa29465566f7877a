// A folder of its own for each test, files written into it, and the zqb
// program run on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"

namespace zqbtest {

// A configuration file with the usual mix: empty tags, a comment, a text
// with an entity, several groups of one name.
extern const std::string kConfig;

// text with the first `from` replaced by `to`; a text that cannot match
// anything when there is no `from`, so the case fails.
std::string replaced(std::string text, const std::string &from, const std::string &to);

// Every LF of text as CR LF.
std::string withCrLf(const std::string &text);

// A group of related cases: the words of a zqb call, what it should print
// (on standard output or standard error) and its exit status.
struct Case {
    std::vector<std::string> args;
    std::string text;
    int status = 0;
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string &name) const;
    std::string write(const std::string &name, const std::string &bytes) const;
    static std::string bytesOf(const std::string &file);

    // Runs zqb with args, each "FILE" replaced by file; input is its
    // standard input.
    ToolRun zqb(std::vector<std::string> args, const std::string &file = "", const std::string &input = "") const;

    // Runs each case on a fresh copy of kConfig ("FILE"): its status, its
    // standard error (or, with status 0, its standard output) as the case
    // says, and the file left as it was. Names FILE in the texts as "FILE".
    template <std::size_t N>
    void expectReads(const Case (&cases)[N]) const {
        for (const Case &c : cases) expectRead(c);
    }
    void expectRead(const Case &c) const;

    std::string dir_;
};

// The words of a call, for SCOPED_TRACE.
std::string shown(const std::vector<std::string> &args);

}  // namespace zqbtest
