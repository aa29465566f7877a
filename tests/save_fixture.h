// Shared by the save tests: documents to save, the names in a folder, what
// makes a file the same file besides its text, and on POSIX systems a child
// process to run a save in.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "support/fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#endif

namespace zqbtest {

inline const std::string kOld = "<?xml version=\"1.0\"?>\n<cfg>\n  <old>1</old>\n</cfg>\n";

class SaveTest : public LibraryTest {
protected:
    // Loads a document of about `size` bytes; its text as a save writes it.
    std::string loadDocument(std::size_t size) {
        std::string text = "<?xml version=\"1.0\"?>\n<cfg>\n";
        for (int i = 0; text.size() < size; ++i) text += "  <g n=\"" + std::to_string(i) + "\">value</g>\n";
        text += "</cfg>\n";
        EXPECT_EQ(ZQB_readFile(writeTemp("source.xml", text).c_str(), "cfg"), 1);
        return text;
    }

    // The names in a folder.
    static std::set<std::string> entries(const std::string &folder) {
        std::set<std::string> names;
        for (const std::filesystem::directory_entry &e : std::filesystem::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }

    // Checks that the failed save of target left its old text and nothing else in its folder.
    void expectUntouched(const std::string &folder, const std::set<std::string> &before, const std::string &target,
                         const std::string &old) {
        EXPECT_EQ(entries(folder), before) << "a temporary file was left";
        EXPECT_EQ(readBytes(target), old);
    }
};

// What makes a file the same file to its users, besides its text, as a
// text: on POSIX systems owner, group, permission bits and every extended
// attribute this process can read (values in hex); on Windows its attributes.
inline std::string identity(const std::string &path) {
#ifdef _WIN32
    return std::to_string(GetFileAttributesA(path.c_str()));
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "<no file>";
    char mode[16];
    std::snprintf(mode, sizeof mode, " %04o", unsigned(st.st_mode & 07777));
    std::string out = std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + mode;
    std::vector<char> list(65536);
    const ssize_t n = listxattr(path.c_str(), list.data(), list.size());
    std::vector<std::string> names;
    for (ssize_t i = 0; i < n; i += ssize_t(std::string(&list[size_t(i)]).size()) + 1)
        names.emplace_back(&list[size_t(i)]);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::vector<unsigned char> value(65536);
        const ssize_t size = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        out += "\n" + name + "=";
        for (ssize_t i = 0; i < size; ++i) {
            static const char kHex[] = "0123456789abcdef";
            out += kHex[value[size_t(i)] >> 4];
            out += kHex[value[size_t(i)] & 15];
        }
    }
    return out;
#endif
}

#ifndef _WIN32

// Runs body in a child process and returns what it printed to the pipe it
// gets; the parent's state stays as it was.
inline std::string inChild(const std::function<std::string()> &body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "<no pipe>";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string report = body();
        if (write(pipeEnds[1], report.data(), report.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) report.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "<child died: " + std::to_string(status) + ">";
    return report;
}

// The flag and message of a save as "flag message".
inline std::string saveReport(const std::string &target) {
    const zqb_flag flag = ZQB_writeFile(target.c_str());
    return std::to_string(flag) + " " + lastError();
}

#endif

}  // namespace zqbtest
