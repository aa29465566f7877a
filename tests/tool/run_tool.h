// Runs the zqb program as a process, with a given standard input, and
// collects its exit status and what it wrote.
#pragma once

#include <string>
#include <vector>

namespace zqbtest {

struct ToolRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs zqb with args; its standard input holds input. scratch is a folder
// for the files that carry the three streams.
ToolRun runTool(const std::vector<std::string> &args, const std::string &input, const std::string &scratch);

}  // namespace zqbtest
