/*
 * Runs the program under test with its three standard streams tied to files in a scratch folder,
 * so no pipe can fill up and block either side. runTool writes the input file, waits in spawn for
 * the exit code and only then reads the output files back. There is one spawn per platform behind
 * a single signature; outside Windows it is split into start and waitFor, which startTool and
 * waitTool share for callers that act while the program runs. Runs in one scratch folder overwrite
 * each other's stream files, so they must not overlap.
 */
#include "run_tool.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zqbtest {
namespace {

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

#ifdef _WIN32
// The tool is built into the folder of the test program.
std::string toolPath() {
    char self[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, n);
    return path.substr(0, path.find_last_of("\\/") + 1) + ZQB_TOOL_NAME;
}

// One argument as the C runtime's command-line parser reads it back.
std::string quoted(const std::string &arg) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A quote needs the backslashes before it doubled and one more for itself: one backslash
        // and a quote become three backslashes and the quote. Before other characters the run
        // stays as it is.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote comes next, so a trailing run is doubled too: an argument that ends in one
    // backslash must end in two, or that quote would be read as part of the argument.
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

HANDLE inheritable(const std::string &path, bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int spawn(const std::vector<std::string> &args, const std::string &in, const std::string &out,
          const std::string &err) {
    const std::string tool = toolPath();
    std::string commandLine = quoted(tool);
    for (const std::string &arg : args) commandLine += " " + quoted(arg);
    HANDLE streams[3] = {inheritable(in, false), inheritable(out, true), inheritable(err, true)};
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = streams[0];
    si.hStdOutput = streams[1];
    si.hStdError = streams[2];
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessA(tool.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The child has its own inherited copies. Closing ours before the check releases them when the
    // start failed as well.
    for (HANDLE h : streams) CloseHandle(h);
    if (!started) throw std::runtime_error("cannot start " + tool);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return static_cast<int>(code);
}
#else
pid_t start(const std::vector<std::string> &args, const std::string &in, const std::string &out,
            const std::string &err) {
    std::vector<char *> argv;
    static char tool[] = ZQB_TOOL_PATH;
    argv.push_back(tool);
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
        const int fds[3] = {open(in.c_str(), O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                            open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
        // A stream that cannot be set up ends the child with 126, a failed execv with 127. _exit
        // skips the exit handlers and stdio buffers copied from the parent.
        for (int i = 0; i < 3; ++i)
            if (fds[i] < 0 || dup2(fds[i], i) < 0) _exit(126);
        execv(tool, argv.data());
        _exit(127);
    }
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("lost the tool's process");
    return status;
}

int spawn(const std::vector<std::string> &args, const std::string &in, const std::string &out,
          const std::string &err) {
    const int status = waitFor(start(args, in, out, err));
    // Death by a signal is given as 128 plus its number, so SIGTERM, 15, comes back as 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

}  // namespace

ToolRun runTool(const std::vector<std::string> &args, const std::string &input, const std::string &scratch) {
    const std::string in = scratch + "/stdin", out = scratch + "/stdout", err = scratch + "/stderr";
    writeFile(in, input);
    ToolRun run;
    run.status = spawn(args, in, out, err);
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

#ifndef _WIN32
int startTool(const std::vector<std::string> &args, const std::string &scratch) {
    const std::string in = scratch + "/stdin";
    writeFile(in, "");
    return start(args, in, scratch + "/stdout", scratch + "/stderr");
}

int waitTool(int pid) { return waitFor(pid); }
#endif

}  // namespace zqbtest
