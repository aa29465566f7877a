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

#ifndef _WIN32
// Starts zqb with args and an empty standard input, its output in scratch;
// its process id.
int startTool(const std::vector<std::string> &args, const std::string &scratch);
// Waits for the process startTool started: its status as waitpid gives it.
int waitTool(int pid);
#endif

}  // namespace zqbtest
