/*
 * Gives each test its own folder, the shared sample document and helpers to run the program on it.
 * SetUp makes the folder and TearDown removes it; write puts a file there, zqb runs the program
 * with its stream files in the same folder, and bytesOf reads the result back in binary.
 * expectRead joins these for calls that must not alter their input.
 */
#include "tool_fixture.h"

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

// Tests look up pieces of this text and expect exact bytes, so its spacing, the order of its
// groups and its different empty tags all matter.
const std::string kConfig =
    "<?xml version=\"1.0\"?>\n"
    "<!-- Settings -->\n"
    "<config version=\"2\">\n"
    "  <server host=\"a.example.net\" port=\"8443\"/>\n"
    "  <server host=\"b.example.net\" port=\"9443\"></server>\n"
    "  <output format=\"pdf\">\n"
    "    <folder>/var/reports</folder>\n"
    "    <title>Monthly &amp; quarterly</title>\n"
    "  </output>\n"
    "  <!-- people -->\n"
    "  <user name=\"ann\" role=\"admin\" />\n"
    "  <user name=\"bob\"/>\n"
    "  <user name=\"cy\" role=\"admin\"/>\n"
    "</config>\n";

std::string replaced(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return "<no " + from + " in the fixture>";
    return text.replace(at, from.size(), to);
}

std::string withCrLf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string shown(const std::vector<std::string> &args) {
    std::string out = "zqb";
    for (const std::string &a : args) out += " " + a;
    return out;
}

void ToolTest::SetUp() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep test programs that run at the same time out of each
    // other's folders.
    dir_ = (std::filesystem::temp_directory_path() /
            ("zqb-tool-test-" + std::to_string(getpid()) + "-" + info->name()))
               .string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void ToolTest::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string ToolTest::path(const std::string &name) const { return (std::filesystem::path(dir_) / name).string(); }

std::string ToolTest::write(const std::string &name, const std::string &bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
    return path(name);
}

std::string ToolTest::bytesOf(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

ToolRun ToolTest::zqb(std::vector<std::string> args, const std::string &file, const std::string &input) const {
    // Only a word that is exactly FILE is replaced, so a path inside a longer word stays.
    for (std::string &arg : args)
        if (arg == "FILE") arg = file;
    return runTool(args, input, dir_);
}

void ToolTest::expectRead(const Case &c) const {
    SCOPED_TRACE(shown(c.args));
    const std::string file = write("config.xml", kConfig);
    ToolRun run = zqb(c.args, file);
    // The real path differs from run to run, so each mention of it is turned back into FILE before
    // the comparison.
    for (std::string *text : {&run.out, &run.err})
        for (std::size_t at; (at = text->find(file)) != std::string::npos;) text->replace(at, file.size(), "FILE");
    EXPECT_EQ(run.status, c.status);
    if (c.status == 0) {
        EXPECT_EQ(run.out, c.text);
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.err, c.text);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(bytesOf(file), kConfig);
}

}  // namespace zqbtest
