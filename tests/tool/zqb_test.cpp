// The zqb program run as a process on small files: every command, its
// refusals and usage errors, standard input and output, and the bytes it
// leaves alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "run_tool.h"
#include "zqbdll.h"

using namespace zqbtest;

namespace {

// A configuration file without empty tags, so an edit changes only its own
// bytes.
const std::string kConfig =
    "<?xml version=\"1.0\"?>\n"
    "<!-- Settings -->\n"
    "<config version=\"2\">\n"
    "  <server host=\"a.example.net\" port=\"8443\"></server>\n"
    "  <server host=\"b.example.net\" port=\"9443\"></server>\n"
    "  <output format=\"pdf\">\n"
    "    <folder>/var/reports</folder>\n"
    "    <title>Monthly &amp; quarterly</title>\n"
    "  </output>\n"
    "  <!-- people -->\n"
    "  <user name=\"ann\" role=\"admin\"></user>\n"
    "  <user name=\"bob\"></user>\n"
    "</config>\n";

// Taken before any test sets a key: the token of the built-in key.
const std::string kDefaultKeyToken = XMLteaEncrypt("hello");

// text with the first `from` replaced by `to`; the case is wrong when there
// is no `from`.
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

// The bytes a save of the LF text gives: Windows writes CR LF.
std::string saved(const std::string &text) {
#ifdef _WIN32
    return withCrLf(text);
#else
    return text;
#endif
}

struct RefusalCase {
    std::vector<std::string> args;
    std::string err;
};

class ToolTest : public ::testing::Test {
protected:
    // Runs each case on kConfig ("FILE"): it ends with status and its message,
    // writes nothing to standard output and leaves the file as it was.
    template <std::size_t N>
    void expectFailures(const RefusalCase (&cases)[N], int status) const {
        const std::string file = write("config.xml", kConfig);
        for (const RefusalCase &c : cases) {
            SCOPED_TRACE(c.err);
            const ToolRun run = zqb(c.args, file);
            EXPECT_EQ(run.status, status);
            EXPECT_EQ(run.err, c.err);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(bytesOf(file), kConfig);
        }
    }

    void SetUp() override {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = (std::filesystem::temp_directory_path() /
                ("zqb-tool-test-" + std::to_string(getpid()) + "-" + info->name()))
                   .string();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string path(const std::string &name) const { return (std::filesystem::path(dir_) / name).string(); }

    std::string write(const std::string &name, const std::string &bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
        return path(name);
    }

    static std::string bytesOf(const std::string &file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // args with every "FILE" replaced by file.
    ToolRun zqb(std::vector<std::string> args, const std::string &file = "", const std::string &input = "") const {
        for (std::string &arg : args)
            if (arg == "FILE") arg = file;
        return runTool(args, input, dir_);
    }

private:
    std::string dir_;
};

struct ReadCase {
    std::vector<std::string> args;
    std::string out;
};

TEST_F(ToolTest, ReadingCommandsPrintTheLibrarysValues) {
    const ReadCase cases[] = {
        {{"get", "FILE", "config/server", "host"}, "a.example.net\n"},
        {{"get", "FILE", "config/server[2]", "port"}, "9443\n"},
        {{"get", "FILE", "config/server[1]", "port"}, "8443\n"},
        {{"get", "FILE", "config/output", "title"}, "Monthly & quarterly\n"},
        {{"get", "FILE", "config", "version"}, "2\n"},
        {{"get", "FILE", "config/output/folder", "folder"}, "/var/reports\n"},
        {{"get", "FILE", "config/user[2]", "name"}, "bob\n"},
        {{"list", "FILE", "config", "user", "name", "role"}, "1\tann\tadmin\n2\tbob\t\n"},
        {{"list", "FILE", "config", "server"}, "1\n2\n"},
        {{"list", "FILE", "config", "server", "port"}, "1\t8443\n2\t9443\n"},
        {{"list", "FILE", "config/output", "nothing", "x"}, ""},
        {{"cat", "FILE"}, kConfig.substr(kConfig.find("<config"))},
    };
    const std::string file = write("config.xml", kConfig);
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2 % c.args.size()]);
        const ToolRun run = zqb(c.args, file);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(bytesOf(file), kConfig);
    }
}

struct EditCase {
    std::vector<std::string> args;
    std::string from;  // the bytes of kConfig the edit changes ...
    std::string to;    // ... and what it writes in their place
};

std::string commentLine(int indent, const std::string &text) {
    return std::string(indent, ' ') + "<!--" + text + std::string(71 - indent - text.size(), ' ') + "-->\n";
}

TEST_F(ToolTest, EditsInPlaceChangeOnlyTheirOwnBytes) {
    const EditCase cases[] = {
        {{"set", "FILE", "config/server[2]", "port", "10443"}, "port=\"9443\"", "port=\"10443\""},
        {{"set", "FILE", "config/server", "port", "8444"}, "port=\"8443\"", "port=\"8444\""},
        {{"set", "FILE", "config", "version", "3"}, "version=\"2\"", "version=\"3\""},
        {{"set", "FILE", "config/output", "title", "A & \"B\""}, "Monthly &amp; quarterly", "A &amp; &quot;B&quot;"},
        {{"set", "FILE", "config/user[2]", "role", "viewer"}, "\"bob\">", "\"bob\" role=\"viewer\">"},
        {{"add", "FILE", "config/output", "file", "name=a b.pdf", "size=3"}, "</title>\n",
         "</title>\n    <file name=\"a b.pdf\" size=\"3\"></file>\n"},
        {{"add", "FILE", "config/server", "mirror"}, "\"8443\"></server>",
         "\"8443\">\n    <mirror></mirror>\n  </server>"},
        {{"add", "FILE", "config", "empty", "note="}, "</user>\n</config>", "</user>\n  <empty note=\"\"></empty>\n</config>"},
        {{"rm", "FILE", "config/server[2]"}, "\n  <server host=\"b.example.net\" port=\"9443\"></server>", ""},
        {{"rm", "FILE", "config/user"}, "\n  <!-- people -->\n  <user name=\"ann\" role=\"admin\"></user>", ""},
        {{"rm", "FILE", "config/server", "host"}, " host=\"a.example.net\"", ""},
        {{"comment", "FILE", "config/output", "reports go here"}, "  <output", commentLine(2, "reports go here") + "  <output"},
        {{"comment", "FILE", "config/output/title", "x<y"}, "    <title>", commentLine(4, "x<y") + "    <title>"},
        {{"uncomment", "FILE", "config/user"}, "\n  <!-- people -->", ""},
        {{"uncomment", "FILE", "config"}, "\n<!-- Settings -->", ""},
        {{"uncomment", "FILE", "config/output"}, "", ""},
        {{"set", "-o", "-", "FILE", "config/server[2]", "port", "1"}, "", ""},  // to standard output: FILE stays
    };
    for (const EditCase &c : cases) {
        std::string what;
        for (const std::string &a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        const std::string file = write("config.xml", kConfig);
        const ToolRun run = zqb(c.args, file);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        if (c.args[1] == "-o") {
            EXPECT_EQ(run.out, saved(replaced(kConfig, "\"9443\"", "\"1\"")));
            EXPECT_EQ(bytesOf(file), kConfig);
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(bytesOf(file), saved(c.from.empty() ? kConfig : replaced(kConfig, c.from, c.to)));
        }
    }
}

TEST_F(ToolTest, CrLfFileKeepsEveryOtherByte) {
    // A lone CR inside the comment stays as it is, too.
    const std::string text = replaced(kConfig, "<!-- Settings -->", "<!-- Set\rtings -->");
    const std::string file = write("crlf.xml", withCrLf(text));
    const ToolRun set = zqb({"set", "FILE", "config/server[2]", "port", "10443"}, file);
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(bytesOf(file), withCrLf(replaced(text, "\"9443\"", "\"10443\"")));

    const ToolRun add = zqb({"add", "FILE", "config", "extra", "on=1"}, file);
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(bytesOf(file), withCrLf(replaced(replaced(text, "\"9443\"", "\"10443\""), "</user>\n</config>",
                                               "</user>\n  <extra on=\"1\"></extra>\n</config>")));
}

TEST_F(ToolTest, RefusalsExitWithOneAndTheLibrarysMessageAndLeaveTheFile) {
    const std::string missing = path("missing.xml");
    const RefusalCase cases[] = {
        {{"get", "FILE", "config/server", "nope"}, "zqb: get: Can't find attribute nope\n"},
        {{"get", "FILE", "config/server[3]", "host"}, "zqb: get: Can't find any more groups server\n"},
        {{"get", missing, "config", "version"}, "zqb: get: No such file " + missing + "(pass1/2)\n"},
        {{"set", missing, "config", "version", "1"}, "zqb: set: No such file " + missing + "(pass1/2)\n"},
        {{"cat", missing}, "zqb: cat: No such file " + missing + "(pass1/2)\n"},
        {{"set", "FILE", "config/nowhere", "x", "1"}, "zqb: set: Can't find GROUP nowhere\n"},
        {{"set", "FILE", "settings/server", "port", "1"}, "zqb: set: Can't find ROOT settings\n"},
        {{"set", "FILE", "config/server", "port", "a\nb"}, "zqb: set: Att port value a\nb chars not all printable\n"},
        {{"set", "FILE", "config/server", "port", std::string(256, '9')}, "zqb: set: Supplied train too big\n"},
        {{"rm", "FILE", "config/output", "folder"},
         "zqb: rm: The attribute \"folder\" is a group, use ZQB_delGroup\n"},
        {{"rm", "FILE", "config/output", "nope"}, "zqb: rm: Can't find attribute nope\n"},
        {{"add", "FILE", "config", "bad<name"}, "zqb: add: Grp bad<name contains < or >\n"},
        // The group is added before its attribute is refused: nothing is saved.
        {{"add", "FILE", "config", "ok", "a>b=1"}, "zqb: add: Att a>b contains < or >\n"},
        {{"list", "FILE", "config/nowhere", "user"}, "zqb: list: Can't find GROUP nowhere\n"},
        {{"uncomment", "FILE", "config/server[5]"}, "zqb: uncomment: Can't find any more groups server\n"},
        {{"new", "a b"}, "zqb: new: ROOT a b chars not all printable\n"},
        {{"set", "-o", path("no/such/dir/out.xml"), "FILE", "config", "version", "1"},
         "zqb: set: Cannot open file " + path("no/such/dir/out.xml") + "(for write)\n"},
    };
    expectFailures(cases, 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ToolTest, WrongUsageExitsWithTwoAndAUsageText) {
    const std::string shortKey = write("short.key", "0123456789abcde");
    const RefusalCase cases[] = {
        {{"get", "FILE", "config/server"}, "zqb: get: missing arguments\nusage: zqb get FILE PATH NAME\n"},
        {{"set", "FILE", "config", "version", "1", "2"},
         "zqb: set: too many arguments\nusage: zqb set [-o OUT] FILE PATH NAME VALUE\n"},
        {{"get", "FILE", "config//server", "port"},
         "zqb: get: PATH config//server: empty group name\nusage: zqb get FILE PATH NAME\n"},
        {{"get", "FILE", "config/server[0]", "port"},
         "zqb: get: PATH config/server[0]: [k] needs a number from 1 up in server[0]\nusage: zqb get FILE PATH NAME\n"},
        {{"get", "FILE", "config/server[x]", "port"},
         "zqb: get: PATH config/server[x]: [k] needs a number from 1 up in server[x]\nusage: zqb get FILE PATH NAME\n"},
        {{"get", "FILE", "config/[2]", "port"}, "zqb: get: PATH config/[2]: empty group name\nusage: zqb get FILE PATH NAME\n"},
        {{"get", "FILE", "config[1]/server", "port"},
         "zqb: get: PATH config[1]/server: the root takes no [k]\nusage: zqb get FILE PATH NAME\n"},
        {{"get", "-o", "out.xml", "FILE", "config", "version"},
         "zqb: get: option -o is not taken by this command\nusage: zqb get FILE PATH NAME\n"},
        {{"set", "FILE", "config", "version", "3", "-o"},
         "zqb: set: option -o needs an argument\nusage: zqb set [-o OUT] FILE PATH NAME VALUE\n"},
        {{"add", "FILE", "config", "g", "novalue"},
         "zqb: add: NAME=VALUE expected, not novalue\nusage: zqb add [-o OUT] FILE PATH GROUP [NAME=VALUE ...]\n"},
        {{"add", "FILE", "config", "g", "=1"},
         "zqb: add: NAME=VALUE expected, not =1\nusage: zqb add [-o OUT] FILE PATH GROUP [NAME=VALUE ...]\n"},
        {{"encrypt", "--frob", "x"}, "zqb: encrypt: unknown option --frob\nusage: zqb encrypt [--key-file F] [--value] TEXT\n"},
        {{"decrypt", "--value", "x"}, "zqb: decrypt: option --value is not taken by this command\nusage: zqb decrypt [--key-file F] TOKEN\n"},
        {{"encrypt", "--key-file", shortKey, "x"},
         "zqb: encrypt: key file " + shortKey + " must hold exactly 16 bytes\nusage: zqb encrypt [--key-file F] [--value] TEXT\n"},
        {{"decrypt", "--key-file", path("none.key"), "x"},
         "zqb: decrypt: cannot open key file " + path("none.key") + "\nusage: zqb decrypt [--key-file F] TOKEN\n"},
        {{"frob", "FILE"}, "zqb: unknown command frob\nusage: zqb COMMAND ARGUMENTS (zqb --help lists them)\n"},
    };
    expectFailures(cases, 2);
    const ToolRun bare = zqb({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err.rfind("usage: zqb COMMAND ARGUMENTS\n", 0), 0u) << bare.err;
}

TEST_F(ToolTest, HelpAndVersion) {
    const std::string commands[] = {"get", "set", "add", "rm", "comment", "uncomment",
                                    "list", "cat", "new", "encrypt", "decrypt"};
    const ToolRun help = zqb({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const std::string &command : commands) {
        SCOPED_TRACE(command);
        EXPECT_NE(help.out.find("\n  " + command + " "), std::string::npos);
        const ToolRun one = zqb({command, "--help"});
        EXPECT_EQ(one.status, 0);
        EXPECT_EQ(one.err, "");
        EXPECT_EQ(one.out.rfind("usage: zqb " + command + " ", 0), 0u) << one.out;
        // Help wins over the arguments, which are not looked at.
        EXPECT_EQ(zqb({command, "no-such-file", "--help"}).status, 0);
    }
    const ToolRun version = zqb({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zqbdll ") + ZQB_getVersion() + " " + ZQB_getDate() + "\n");
    EXPECT_EQ(version.out, "zqbdll 3.5.1.1 03/01/07\n");
}

TEST_F(ToolTest, StandardInputAndOutput) {
    const std::string edited = replaced(kConfig, "\"9443\"", "\"10443\"");
    const ToolRun get = zqb({"get", "-", "config/server[2]", "host"}, "", kConfig);
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, "b.example.net\n");

    const ToolRun set = zqb({"set", "-", "config/server[2]", "port", "10443"}, "", kConfig);
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.err, "");
    EXPECT_EQ(set.out, saved(edited));

    // CR LF line ends pass through standard input and output as well.
    const ToolRun crLf = zqb({"set", "-", "config/server[2]", "port", "10443"}, "", withCrLf(kConfig));
    EXPECT_EQ(crLf.out, withCrLf(edited));

    const ToolRun cat = zqb({"cat", "-"}, "", kConfig);
    EXPECT_EQ(cat.out, kConfig.substr(kConfig.find("<config")));

    // -o OUT takes the result; FILE stays.
    const std::string file = write("config.xml", kConfig);
    const ToolRun toOut = zqb({"set", "FILE", "config/server[2]", "port", "10443", "-o", path("out.xml")}, file);
    EXPECT_EQ(toOut.status, 0);
    EXPECT_EQ(toOut.out, "");
    EXPECT_EQ(bytesOf(path("out.xml")), saved(edited));
    EXPECT_EQ(bytesOf(file), kConfig);

    const ToolRun inToOut = zqb({"rm", "-o", path("out2.xml"), "-", "config/server[2]", "port"}, "", kConfig);
    EXPECT_EQ(inToOut.status, 0);
    EXPECT_EQ(inToOut.out, "");
    EXPECT_EQ(bytesOf(path("out2.xml")), saved(replaced(kConfig, " port=\"9443\"", "")));

    // A refused edit writes nothing to standard output.
    const ToolRun refused = zqb({"set", "-", "config/server[3]", "port", "1"}, "", kConfig);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "zqb: set: Can't find any more groups server\n");
}

TEST_F(ToolTest, NewDocument) {
    const std::regex document(
        "<\\?xml version=\"1.0\"\\?>\n"
        "<!--Made by ZQBDLL version 3\\.5\\.1\\.1, on \\d\\d/\\d\\d/\\d\\d, at \\d\\d:\\d\\d:\\d\\d {15}-->\n"
        "<cfg></cfg>");
    const ToolRun run = zqb({"new", "cfg"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::string out = run.out;
#ifdef _WIN32
    out = std::regex_replace(out, std::regex("\r\n"), "\n");
#endif
    EXPECT_TRUE(std::regex_match(out, document)) << run.out;

    const ToolRun toFile = zqb({"new", "-o", path("new.xml"), "cfg"});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    // The new document is a file the other commands work on.
    const ToolRun add = zqb({"add", "FILE", "cfg", "server", "port=1"}, path("new.xml"));
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(zqb({"get", "FILE", "cfg/server", "port"}, path("new.xml")).out, "1\n");
}

std::vector<uint32_t> keyWords(const std::string &bytes) {
    std::vector<uint32_t> words(4);
    for (int i = 0; i < 16; ++i) words[i / 4] |= uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
    return words;
}

TEST_F(ToolTest, TokensAreTheLibrarysAndAKeyFileSetsTheKey) {
    const ToolRun byDefault = zqb({"encrypt", "hello"});
    EXPECT_EQ(byDefault.status, 0);
    EXPECT_EQ(byDefault.out, kDefaultKeyToken + "\n");
    EXPECT_EQ(zqb({"decrypt", kDefaultKeyToken}).out, "hello\n");

    const std::string keyBytes = "k3y\x01\xff\x80 sixteen!!";
    ASSERT_EQ(keyBytes.size(), 16u);
    const std::string key = write("test.key", keyBytes);
    const std::vector<uint32_t> words = keyWords(keyBytes);
    XMLteaCryptKey(words.data());

    const std::string texts[] = {"", "hello", "-starts with a dash", "a b&c<\"'>", std::string(188, 'x')};
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        const std::string token = XMLteaEncrypt(text.c_str());
        const std::string value = XMLteaEncryptValu(text.c_str());
        EXPECT_EQ(zqb({"encrypt", "--key-file", key, "--", text}).out, token + "\n");
        EXPECT_EQ(zqb({"encrypt", "--value", "--key-file", key, "--", text}).out, value + "\n");
        EXPECT_EQ(zqb({"decrypt", "--key-file", key, token}).out, text + "\n");
        EXPECT_EQ(zqb({"decrypt", "--key-file", key, value}).out, text + "\n");
    }
    const std::string token = XMLteaEncrypt("hello");
    EXPECT_NE(token, kDefaultKeyToken);
    EXPECT_NE(zqb({"decrypt", token}).out, "hello\n");
    // Words that begin with one dash are arguments, not options.
    EXPECT_EQ(zqb({"encrypt", "--key-file", key, "-5"}).out, std::string(XMLteaEncrypt("-5")) + "\n");
}

TEST_F(ToolTest, TokenStoredWithSetDecryptsFromGet) {
    const std::string file = write("config.xml", kConfig);
    const std::string token = zqb({"encrypt", "s3cret pass"}).out;
    ASSERT_FALSE(token.empty());
    const std::string bare = token.substr(0, token.size() - 1);
    ASSERT_EQ(zqb({"set", "FILE", "config/user", "password", bare}, file).status, 0);
    const std::string stored = zqb({"get", "FILE", "config/user", "password"}, file).out;
    EXPECT_EQ(stored, token);
    EXPECT_EQ(zqb({"decrypt", stored.substr(0, stored.size() - 1)}).out, "s3cret pass\n");
}

}  // namespace
