// The zqb program run as a process on small files: the reading commands,
// paths, the exit statuses and messages, help, new documents and tokens.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tool_fixture.h"
#include "zqb.h"

using namespace zqbtest;
using namespace std::string_literals;

namespace {

// In each row of a table, the words after the command are arguments and the next string is what
// the command must print. FILE stands where a file name belongs. The config document has two
// servers, one output group and three users, so a path without a position, like config/server,
// must settle on the first match unless --all is given.
TEST_F(ToolTest, GetReadsValuesAndTexts) {
    // Filters in brackets apply from left to right, each to what the one before it left. With ann,
    // bob and cy as users, [@role='admin'] leaves ann and cy, so a [2] after it is cy, while
    // user[2] alone is bob. Under -0 each value ends in a null byte, and the s suffix keeps such
    // bytes in the expected string, which would otherwise end at the first one.
    const Case cases[] = {
        {{"get", "FILE", "config/server", "host"}, "a.example.net\n"},
        {{"get", "FILE", "config/server[2]", "port"}, "9443\n"},
        {{"get", "FILE", "/config/server[1]", "port"}, "8443\n"},
        {{"get", "FILE", "config", "version"}, "2\n"},
        {{"get", "FILE", "config/@version"}, "2\n"},
        // NAME is an attribute or, where there is none, a child group's text.
        {{"get", "FILE", "config/output", "title"}, "Monthly & quarterly\n"},
        {{"get", "FILE", "config/output/title"}, "Monthly & quarterly\n"},
        {{"get", "FILE", "config/output/title/text()"}, "Monthly & quarterly\n"},
        {{"get", "FILE", "config/output/folder", "folder"}, "/var/reports\n"},
        {{"get", "FILE", "config/output/@format"}, "pdf\n"},
        {{"get", "FILE", "config/user[last()]", "name"}, "cy\n"},
        {{"get", "FILE", "config/user[@role='admin'][2]", "name"}, "cy\n"},
        {{"get", "FILE", "config/user[@role='admin'][last()]/@name"}, "cy\n"},
        {{"get", "FILE", "config/user[@role=\"admin\"]", "name"}, "ann\n"},
        {{"get", "FILE", "config/user[@name='bob']/@name"}, "bob\n"},
        {{"get", "FILE", "config/user[ @name = 'cy' ][ 1 ][ last() ]/@name"}, "cy\n"},
        {{"get", "FILE", "config/server[@host='b.example.net']/@port"}, "9443\n"},
        {{"get", "--all", "FILE", "config/user", "name"}, "ann\nbob\ncy\n"},
        {{"get", "--all", "FILE", "config/user/@role"}, "admin\nadmin\n"},
        {{"get", "--all", "FILE", "config/user[@role='admin']/@name"}, "ann\ncy\n"},
        {{"get", "--all", "FILE", "config/user[2]/@name"}, "bob\n"},
        {{"get", "--json", "FILE", "config/output/title"}, "\"Monthly & quarterly\"\n"},
        {{"get", "--all", "--json", "FILE", "config/server/@port"}, "[\"8443\",\"9443\"]\n"},
        {{"get", "--all", "-0", "FILE", "config/server/@port"}, "8443\0" "9443\0"s},
        {{"get", "--allow-missing", "FILE", "config/server", "nope"}, ""},
        {{"get", "--allow-missing", "FILE", "config/nowhere/@x"}, ""},
        {{"get", "--allow-missing", "--json", "FILE", "config/nowhere/@x"}, "null\n"},
        {{"get", "--allow-missing", "--all", "--json", "FILE", "config/user/@nope"}, "[]\n"},
        // Any depth, a child's text, predicates on the root.
        {{"get", "--all", "FILE", "config//title"}, "Monthly & quarterly\n"},
        {{"get", "--all", "FILE", "//server/@port"}, "8443\n9443\n"},
        {{"get", "FILE", "config/output[title='Monthly & quarterly']/@format"}, "pdf\n"},
        {{"get", "FILE", "config[@version='2']/server[last()]/@host"}, "b.example.net\n"},
        {{"get", "FILE", "config//user[@role='admin'][2]/@name"}, "cy\n"},
    };
    expectReads(cases);
}

TEST_F(ToolTest, EditsGoToTheGroupAnAnyDepthPathNames) {
    // The three b groups carry distinct ids at two depths, so the bytes left at the end show which
    // of them each edit touched.
    const std::string file = write("deep.xml", "<a>\n  <b id=\"1\"/>\n  <c>\n    <b id=\"2\"/>\n  </c>\n  <b id=\"3\"/>\n</a>\n");
    // Only the b inside c has id 2, and a//b has to reach it through c. A plain a/b would look
    // just at the children of a and find ids 1 and 3.
    EXPECT_EQ(zqb({"rm", file, "a//b[@id='2']"}).status, 0);
    // This runs on the file the rm has already changed: ids 1 and 3 remain, so last() picks 3 and
    // the set turns it into 4.
    EXPECT_EQ(zqb({"set", file, "//b[last()]/@id", "4"}).status, 0);
    // The deleted group takes its whole line along, indentation and line end included, while the
    // emptied c keeps its two tags on their own lines.
    EXPECT_EQ(bytesOf(file), "<a>\n  <b id=\"1\"/>\n  <c>\n  </c>\n  <b id=\"4\"/>\n</a>\n");
}

TEST_F(ToolTest, TestListLsAndCatShowWhatTheFileHolds) {
    // The test command prints nothing and answers through its status, which is 1 both for a
    // different value and for a missing group or attribute. For list, an attribute that is not
    // there leaves an empty field, as after bob, but is null in JSON. The null-separated literals
    // are split because "\02" written in one piece would be the single byte 2, not a null and the
    // digit 2. The children count of 6 is two servers, one output and three users.
    const Case cases[] = {
        {{"test", "FILE", "config/output"}, ""},
        {{"test", "FILE", "config/output/@format"}, ""},
        {{"test", "FILE", "config/output/@format", "pdf"}, ""},
        {{"test", "FILE", "config/output/title", "Monthly & quarterly"}, ""},
        {{"test", "FILE", "config/user[@name='bob']"}, ""},
        {{"test", "FILE", "config/output/@format", "html"}, "", 1},
        {{"test", "FILE", "config/output/@nope"}, "", 1},
        {{"test", "FILE", "config/nowhere"}, "", 1},
        {{"test", "FILE", "config/user[@name='zed']"}, "", 1},
        {{"list", "FILE", "config", "user", "name", "role"}, "1\tann\tadmin\n2\tbob\t\n3\tcy\tadmin\n"},
        {{"list", "FILE", "config", "server"}, "1\n2\n"},
        {{"list", "FILE", "config/output", "nothing", "x"}, ""},
        {{"list", "--json", "FILE", "config", "server", "port", "x"},
         "[{\"index\":1,\"path\":\"config/server[1]\",\"values\":{\"port\":\"8443\",\"x\":null}},"
         "{\"index\":2,\"path\":\"config/server[2]\",\"values\":{\"port\":\"9443\",\"x\":null}}]\n"},
        {{"list", "-0", "FILE", "config", "server", "port"}, "1\0" "8443\0" "2\0" "9443\0"s},
        {{"ls", "FILE"},
         "config/server[1] host=\"a.example.net\" port=\"8443\"\n"
         "config/server[2] host=\"b.example.net\" port=\"9443\"\n"
         "config/output format=\"pdf\"\n"
         "config/user[1] name=\"ann\" role=\"admin\"\n"
         "config/user[2] name=\"bob\"\n"
         "config/user[3] name=\"cy\" role=\"admin\"\n"},
        {{"ls", "-R", "FILE", "/config/output"}, "config/output/folder\nconfig/output/title\n"},
        {{"ls", "-d", "FILE"}, "config version=\"2\"\n"},
        {{"ls", "--self", "FILE", "config/user[@name='cy']"}, "config/user[@name='cy'] name=\"cy\" role=\"admin\"\n"},
        {{"ls", "FILE", "config/user[2]"}, ""},
        {{"ls", "--json", "FILE", "config/output"},
         "[{\"path\":\"config/output/folder\",\"name\":\"folder\",\"line\":7,\"attributes\":{},\"children\":0},"
         "{\"path\":\"config/output/title\",\"name\":\"title\",\"line\":8,\"attributes\":{},\"children\":0}]\n"},
        {{"ls", "-d", "--json", "FILE"},
         "[{\"path\":\"config\",\"name\":\"config\",\"line\":3,\"attributes\":{\"version\":\"2\"},\"children\":6}]\n"},
        {{"ls", "-0", "FILE", "config/output"}, "config/output/folder\0" "config/output/title\0"s},
        {{"cat", "FILE"}, kConfig},
    };
    expectReads(cases);
}

// Besides checking the listing, this feeds listed paths back to get, so the numbering ls prints
// and the numbering paths are read with cannot drift apart unnoticed.
TEST_F(ToolTest, LsPrintsPathsTheOtherCommandsSelect) {
    // A step looks among the children of the group before it, so the <b>
    // inside <a> is no r/b; quotes and markup in comments, texts, values,
    // CDATA sections and processing instructions hide nothing.
    const std::string text =
        "<r>\r\n"
        "  <a x='1 \"2\"'><b n=\"inner\"/></a>\r\n"
        "  <!-- <b n=\"in a comment\"/> -->\r\n"
        "  <b n=\"direct\">it's <![CDATA[<b n=\"cdata\"/>]]></b>\r\n"
        "  <?pi <b?>\r\n"
        "  <c><c><c/></c></c>\r\n"
        "  <c/>\r\n"
        "</r>";
    // The text mixes both kinds of quotes, uses CRLF line ends and has no line end after the root.
    // The last check of this test needs all of that to be still there.
    const std::string file = write("tree.xml", text);
    const ToolRun ls = zqb({"ls", "-R", "FILE"}, file);
    EXPECT_EQ(ls.status, 0) << ls.err;
    // A position appears only where siblings share a name: the two c groups under r get [1] and
    // [2], but the nested ones are sole children and get none. The value of x holds double quotes,
    // so it is printed in single quotes.
    EXPECT_EQ(ls.out,
              "r/a x='1 \"2\"'\n"
              "r/a/b n=\"inner\"\n"
              "r/b n=\"direct\"\n"
              "r/c[1]\n"
              "r/c[1]/c\n"
              "r/c[1]/c/c\n"
              "r/c[2]\n");
    // The attribute n tells the two b groups apart: r/a/b has to give inner and r/b has to give
    // direct, although inner comes first in the file.
    for (const auto &[path, value] : std::vector<std::pair<std::string, std::string>>{
             {"r/a/b", "inner"}, {"r/b", "direct"}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(zqb({"get", "FILE", path, "n"}, file).out, value + "\n");
    }
    // Unlike ls, get prints the bare value, without the quotes around it.
    EXPECT_EQ(zqb({"get", "FILE", "r/a/@x"}, file).out, "1 \"2\"\n");
    // Counting the b in a, in the comment or in the CDATA section would make a second r/b. There
    // is one, so the status is 1.
    EXPECT_EQ(zqb({"test", "FILE", "r/b[2]"}, file).status, 1);
    // Long paths, several children each: every path is its parent's and its own.
    std::string wide = "<settings-of-the-application>\n", listing;
    // The document and the listing expected from it grow in the same loop, so the names and
    // numbers in both stay in step. The two group names differ and so carry no position.
    for (const char *group : {"first-group-of-settings", "second-group-of-settings"}) {
        wide += std::string("  <") + group + ">\n";
        listing += std::string("settings-of-the-application/") + group + "\n";
        // The counter starts at 1 because positions do. It serves as both the position and the
        // value of k, so a path paired with the wrong entry shows up.
        for (int i = 1; i <= 3; ++i) {
            wide += "    <entry-of-the-group k=\"" + std::to_string(i) + "\"/>\n";
            listing += std::string("settings-of-the-application/") + group + "/entry-of-the-group[" +
                       std::to_string(i) + "] k=\"" + std::to_string(i) + "\"\n";
        }
        wide += std::string("  </") + group + ">\n";
    }
    wide += "</settings-of-the-application>\n";
    // The listing has eight lines, two groups with three entries each. The root has no line of its
    // own, as -R starts below the group it is given.
    EXPECT_EQ(zqb({"ls", "-R", "FILE"}, write("wide.xml", wide)).out, listing);

    const ToolRun json = zqb({"ls", "--json", "FILE", "r/c"}, file);
    EXPECT_EQ(json.out, "[{\"path\":\"r/c/c\",\"name\":\"c\",\"line\":6,\"attributes\":{},\"children\":1}]\n");
    // The commands run on this file so far only read, so it must still match byte for byte, CRLF
    // line ends included.
    EXPECT_EQ(bytesOf(file), text);
}

// Sizes run from 1720 to 300000 bytes, so a fixed-size buffer on the way in or out would show as a
// cut value.
TEST_F(ToolTest, ValuesOfAnyLengthAndEveryByteComeOutWhole) {
    // This string hides the fixture's path() inside the test, so files are named through the
    // result of write() here. Each long value repeats its own letter, which makes the run easy to
    // find and replace as a whole.
    const std::string path(1720, 'M');
    const std::string big(100000, 'v');
    // The v of u holds an e with an acute accent as two UTF-8 bytes, and w holds the lone byte
    // 0xE9, which is not valid UTF-8. In i, the reference &#9; stands for a tab, and the text
    // holds a line break and a backslash, the characters list has to escape.
    const std::string text = "<svg>\n  <path d=\"" + path + "\"/>\n  <t>" + big + "</t>\n" +
                             "  <u v=\"caf\xc3\xa9\" w=\"caf\xe9\"/>\n" +
                             "  <i v=\"a&#9;b\"><t>one\ntwo\\x</t></i>\n</svg>\n";
    const std::string file = write("values.xml", text);
    // Compared whole, not shown: a failure would print pages.
    EXPECT_TRUE(zqb({"get", "FILE", "svg/path/@d"}, file).out == path + "\n");
    // The same 100000 bytes are reached as a child group's text, through NAME, to cover element
    // text as well as attributes.
    EXPECT_TRUE(zqb({"get", "FILE", "svg", "t"}, file).out == big + "\n");
    EXPECT_TRUE(zqb({"list", "FILE", "svg", "path", "d"}, file).out == "1\t" + path + "\n");
    // UTF-8 stays as it is in JSON; another byte from 0x80 up is \u00XX of it.
    EXPECT_EQ(zqb({"get", "--json", "FILE", "svg/u/@v"}, file).out, "\"caf\xc3\xa9\"\n");
    EXPECT_EQ(zqb({"get", "--json", "FILE", "svg/u/@w"}, file).out, "\"caf\\u00e9\"\n");
    // Without --json the odd byte passes through unchanged.
    EXPECT_EQ(zqb({"get", "FILE", "svg/u/@w"}, file).out, "caf\xe9\n");
    // list escapes what would break its lines; -0 and --json need no escapes of their own.
    EXPECT_EQ(zqb({"list", "FILE", "svg", "i", "v", "t"}, file).out, "1\ta\\tb\tone\\ntwo\\\\x\n");
    // The null byte ends each field here, so the line break and the backslash can stand as they
    // are. In the lines above, the backslash is doubled so that an escape can be told from the
    // same characters in the data.
    EXPECT_EQ(zqb({"list", "-0", "FILE", "svg", "i", "t"}, file).out, "1\0" "one\ntwo\\x\0"s);
    EXPECT_EQ(zqb({"get", "--json", "FILE", "svg/i/t"}, file).out, "\"one\\ntwo\\\\x\"\n");

    // Long values go in and come back as they were: on the command line
    // (Windows takes 32 kB a command line) and through an edit script.
    const std::string longer(30000, 'w'), longest(300000, 'x');
    // At 30000 bytes the value still fits the Windows limit with the rest of the command. The
    // 300000 byte value would not, so it goes in through a script file.
    const ToolRun set = zqb({"set", "FILE", "svg/path/@d", longer}, file);
    EXPECT_EQ(set.status, 0) << set.err;
    // Comparing the whole file shows that nothing but the value changed, the lone 0xE9 byte and
    // the &#9; reference included.
    EXPECT_TRUE(bytesOf(file) == replaced(text, path, longer));
    EXPECT_TRUE(zqb({"get", "FILE", "svg/path", "d"}, file).out == longer + "\n");
    // Edits in a script leave out the file name, which comes last on the command line, so the line
    // reads set PATH NAME VALUE.
    const ToolRun edit = zqb({"edit", "-f", write("long.zqb", "set svg t " + longest + "\n"), "FILE"}, file);
    EXPECT_EQ(edit.status, 0) << edit.err;
    // The script ran on the file the earlier set had changed, so both replacements are expected,
    // in nested calls.
    EXPECT_TRUE(bytesOf(file) == replaced(replaced(text, path, longer), big, longest));
    EXPECT_TRUE(zqb({"get", "FILE", "svg/t"}, file).out == longest + "\n");
}

TEST_F(ToolTest, ExitStatusSaysWhatWentWrong) {
    // Nothing creates this file, so opening it must fail in the commands that use it.
    const std::string missing = path("missing.xml");
    const std::string folder = path("folder.xml");
#ifdef _WIN32
    const std::string isFolder = "Permission denied";  // what Windows says of opening a folder
#else
    // This text is for reading a folder. The row that writes to a folder with -o spells its
    // message out, as it is the same on both platforms.
    const std::string isFolder = "Is a directory";
#endif
    // The folder has the name of a document, so the failure comes from what it is and not from its
    // extension.
    std::filesystem::create_directories(folder);
    const std::string notXml = write("notes.txt", "just text\n");
    // A wrong root name gives 3, since the file is then not the document asked for, while a
    // missing group below the right root gives 1. The row with user[2][@role='admin'] fails
    // because the second user is bob, who has no role. Byte offsets in the messages count from 0:
    // in "a\x01z" the bad byte is byte 1, and in "caf\xe9" it is byte 3. Names that cannot be
    // written give 4, not the usage status 2.
    const Case cases[] = {
        // 1: not found.
        {{"get", "FILE", "config/server", "nope"},
         "zqb: get: FILE: config/server (line 4) has no attribute or child group nope\n", 1},
        {{"get", "FILE", "config/server[3]", "host"}, "zqb: get: FILE: no group config/server[3]\n", 1},
        {{"get", "FILE", "config/user[@name='zed']/@role"}, "zqb: get: FILE: no group config/user[@name='zed']\n", 1},
        {{"get", "FILE", "config/user[2][@role='admin']", "name"},
         "zqb: get: FILE: no group config/user[2][@role='admin']\n", 1},
        {{"get", "--all", "FILE", "config/user", "nope"},
         "zqb: get: FILE: no config/user has an attribute or child group nope\n", 1},
        {{"set", "FILE", "config/nowhere", "x", "1"}, "zqb: set: FILE: no group config/nowhere\n", 1},
        {{"rm", "FILE", "config/output", "nope"}, "zqb: rm: FILE: config/output (line 6) has no attribute nope\n", 1},
        {{"rm-comment", "FILE", "config/server[5]"}, "zqb: rm-comment: FILE: no group config/server[5]\n", 1},
        {{"list", "FILE", "config/nowhere", "user"}, "zqb: list: FILE: no group config/nowhere\n", 1},
        // 3: the file cannot be read, is no such document, or cannot be written.
        {{"get", missing, "config", "version"}, "zqb: get: cannot read " + missing + ": No such file or directory\n", 3},
        {{"set", missing, "config", "version", "1"},
         "zqb: set: cannot read " + missing + ": No such file or directory\n", 3},
        {{"cat", folder}, "zqb: cat: cannot read " + folder + ": " + isFolder + "\n", 3},
        {{"cat", notXml}, "zqb: cat: " + notXml + ": no XML element in it\n", 3},
        {{"test", missing, "config"}, "zqb: test: cannot read " + missing + ": No such file or directory\n", 3},
        {{"set", "FILE", "settings/server", "port", "1"}, "zqb: set: FILE: no root group settings (its root is config)\n", 3},
        {{"set", "-o", path("no/such/dir/out.xml"), "FILE", "config", "version", "1"},
         "zqb: set: cannot write " + path("no/such/dir/out.xml") + ": No such file or directory\n", 3},
        {{"set", "-o", folder, "FILE", "config", "version", "1"},
         "zqb: set: cannot write " + folder + ": Is a directory\n", 3},
        // 4: the library or the tool refuses the edit.
        {{"set", "FILE", "config/server", "port", "a\x01z"},
         "zqb: set: FILE: cannot set port of config/server (line 4): byte 1 (0x01) is not part of an XML character "
         "in UTF-8\n", 4},
        {{"set", "FILE", "config/output/title", "caf\xe9"},
         "zqb: set: FILE: cannot set the text of config/output/title (line 8): byte 3 (0xE9) is not part of an XML "
         "character in UTF-8\n", 4},
        {{"add", "--text", "\x02", "FILE", "config", "note"},
         "zqb: add: FILE: cannot add note to config: byte 0 (0x02) is not part of an XML character in UTF-8\n", 4},
        {{"set", "FILE", "config/server", "bad name", "1"},
         "zqb: set: cannot write the name 'bad name': a name cannot hold a blank\n", 4},
        {{"rm", "FILE", "config/output", "folder"},
         "zqb: rm: FILE: folder in config/output (line 6) is a child group, not an attribute: "
         "rm FILE config/output/folder deletes it\n", 4},
        {{"rm", "FILE", "/config"}, "zqb: rm: cannot delete the root group config: a document needs one\n", 4},
        {{"add", "FILE", "config", "bad<name"}, "zqb: add: cannot write the group name 'bad<name': a name cannot hold '<'\n", 4},
        {{"add", "FILE", "config", ""}, "zqb: add: cannot write the group name '': an empty name\n", 4},
        {{"add", "FILE", "config", "1st"}, "zqb: add: cannot write the group name '1st': a name cannot begin with '1'\n", 4},
        {{"add", "FILE", "config", "ok", "a>b=1"},
         "zqb: add: cannot write the attribute name 'a>b': a name cannot hold '>'\n", 4},
        {{"comment", "FILE", "config/output", "a -- b"},
         "zqb: comment: cannot write the comment 'a -- b': a comment cannot hold '--' or end with '-'\n", 4},
        {{"comment", "FILE", "config/output", "a-"},
         "zqb: comment: cannot write the comment 'a-': a comment cannot hold '--' or end with '-'\n", 4},
        {{"new", "a b"}, "zqb: new: cannot make a document with the root 'a b': a name cannot hold a blank\n", 4},
    };
    expectReads(cases);
}

TEST_F(ToolTest, WrongUsageExitsWithTwoAndAUsageLine) {
    // Fifteen bytes, one less than a key file must hold.
    const std::string shortKey = write("short.key", "0123456789abcde");
    // The usage lines shared by many rows are kept once, so a new option means one change here.
    const std::string get = "usage: zqb get [--all] [--json] [-0] [--allow-missing] FILE PATH [NAME]\n";
    const std::string set = "usage: zqb set [EDIT-OPTIONS] FILE PATH [NAME] VALUE\n";
    const std::string add = "usage: zqb add [EDIT-OPTIONS] [--text T] FILE PATH GROUP [NAME=VALUE ...]\n";
    const std::string edit = "usage: zqb edit [EDIT-OPTIONS] (-e EDIT | -f SCRIPT)... FILE...\n";
    // Each text is the message followed by the command's usage line. Two slashes mean any depth,
    // so in config///server it is the third that lacks a name before it. Edits are counted from 1
    // across the -e options, which is why the bad second one is reported as edit 2.
    const Case cases[] = {
        {{"get", "FILE"}, "zqb: get: missing arguments\n" + get},
        {{"set", "FILE", "config", "version", "1", "2"}, "zqb: set: too many arguments\n" + set},
        {{"get", "FILE", "config///server", "port"},
         "zqb: get: PATH config///server: a name is missing before '/'\n" + get},
        {{"get", "FILE", "config/server[0]", "port"},
         "zqb: get: PATH config/server[0]: positions count from 1\n" + get},
        {{"get", "FILE", "config/server[x]", "port"},
         "zqb: get: PATH config/server[x]: '=' is missing in [x...]\n" + get},
        {{"get", "FILE", "config/server[2", "port"}, "zqb: get: PATH config/server[2: ']' is missing\n" + get},
        {{"get", "FILE", "config/[2]", "port"}, "zqb: get: PATH config/[2]: a name is missing before '['\n" + get},
        {{"get", "FILE", "config/", "port"}, "zqb: get: PATH config/: it ends with '/'\n" + get},
        {{"get", "FILE", "config/a b", "port"}, "zqb: get: PATH config/a b: unexpected ' '\n" + get},
        {{"get", "FILE", "config/server[@port=8443]"},
         "zqb: get: PATH config/server[@port=8443]: a value in '...' or \"...\" is missing\n" + get},
        {{"get", "FILE", "config/server[@port='8443"},
         "zqb: get: PATH config/server[@port='8443: the value has no closing '\n" + get},
        {{"get", "FILE", "config/server[@port]"},
         "zqb: get: PATH config/server[@port]: '=' is missing in [@port...]\n" + get},
        {{"get", "FILE", "config/@version/x"}, "zqb: get: PATH config/@version/x: @NAME can only be the last step\n" + get},
        {{"get", "FILE", "@version"}, "zqb: get: PATH @version: it begins with @: the first step names the root\n" + get},
        {{"get", "FILE", "config/@version", "x"},
         "zqb: get: PATH config/@version: with NAME given, PATH names a group (no @NAME or text() at its end)\n" + get},
        {{"get", "-o", "out.xml", "FILE", "config", "version"}, "zqb: get: option -o is not taken by this command\n" + get},
        {{"get", "--json=yes", "FILE", "config", "version"}, "zqb: get: option --json takes no value\n" + get},
        {{"set", "FILE", "config", "version", "3", "-o"}, "zqb: set: option -o needs an argument\n" + set},
        {{"set", "--diff", "-o", "-", "FILE", "config", "version", "3"},
         "zqb: set: the document goes to standard output: --diff needs --dry-run or --check there\n" + set},
        {{"add", "FILE", "config", "g", "novalue"}, "zqb: add: NAME=VALUE expected, not novalue\n" + add},
        {{"add", "FILE", "config", "g", "=1"}, "zqb: add: NAME=VALUE expected, not =1\n" + add},
        {{"add", "FILE", "config", "g", "a=1", "a=2"}, "zqb: add: attribute a given twice\n" + add},
        {{"rm", "FILE", "config/output/title/text()"},
         "zqb: rm: PATH config/output/title/text(): rm deletes groups and attributes; set the text to '' instead\n"
         "usage: zqb rm [EDIT-OPTIONS] [--allow-missing] FILE PATH [NAME]\n"},
        {{"edit", "FILE"}, "zqb: edit: no edits: give -e EDIT or -f SCRIPT\n" + edit},
        {{"edit", "-e", "frob x", "FILE"},
         "zqb: edit: edit 1 (frob x): frob is no editing command (set, add, rm, comment, rm-comment)\n" + edit},
        {{"edit", "-e", "get config x", "FILE"},
         "zqb: edit: edit 1 (get config x): get is no editing command (set, add, rm, comment, rm-comment)\n" + edit},
        {{"edit", "-e", "set config/server", "FILE"},
         "zqb: edit: edit 1 (set config/server): missing arguments (set PATH [NAME] VALUE)\n" + edit},
        {{"edit", "-e", "rm-comment config a", "FILE"},
         "zqb: edit: edit 1 (rm-comment config a): too many arguments (rm-comment PATH)\n" + edit},
        {{"edit", "-e", "set -o x config port 1", "FILE"},
         "zqb: edit: edit 1 (set -o x config port 1): option -o is not taken by this command\n" + edit},
        {{"edit", "-e", "set config port 1", "-e", "rm config///x", "FILE"},
         "zqb: edit: edit 2 (rm config///x): PATH config///x: a name is missing before '/'\n" + edit},
        {{"edit", "-e", "set 'config port 1", "FILE"}, "zqb: edit: -e line 1: a ' is not closed\n" + edit},
        {{"edit", "-o", "out.xml", "-e", "set config version 1", "FILE", "FILE"}, "zqb: edit: -o OUT takes one FILE\n" + edit},
        {{"edit", "-e", "set config version 1", "-", "-"}, "zqb: edit: standard input ('-') can be read once\n" + edit},
        {{"encrypt", "--frob", "x"}, "zqb: encrypt: unknown option --frob\nusage: zqb encrypt [--key-file F] [--value] TEXT\n"},
        {{"decrypt", "--value", "x"},
         "zqb: decrypt: option --value is not taken by this command\nusage: zqb decrypt [--key-file F] TOKEN\n"},
        {{"encrypt", "--key-file", shortKey, "x"},
         "zqb: encrypt: key file " + shortKey + " must hold exactly 16 bytes\nusage: zqb encrypt [--key-file F] [--value] TEXT\n"},
        {{"decrypt", "--key-file", path("none.key"), "x"},
         "zqb: decrypt: cannot open key file " + path("none.key") + "\nusage: zqb decrypt [--key-file F] TOKEN\n"},
        {{"frob", "FILE"}, "zqb: unknown command frob\nusage: zqb COMMAND ARGUMENTS (zqb --help lists them)\n"},
        {{"uncomment", "FILE", "config"},
         "zqb: unknown command uncomment (rm-comment deletes the comment lines above a group)\n"
         "usage: zqb COMMAND ARGUMENTS (zqb --help lists them)\n"},
    };
    // The rows leave the status out, so each is rebuilt here with 2.
    for (const Case &c : cases) expectRead({c.args, c.text, 2});
    const ToolRun bare = zqb({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.out, "");
    // Calling rfind with position 0 can match only at the start, so this checks how the text
    // begins and leaves the rest of it free.
    EXPECT_EQ(bare.err.rfind("usage: zqb COMMAND ARGUMENTS\n", 0), 0u) << bare.err;
}

TEST_F(ToolTest, HelpListsEveryCommandAndEachHasItsOwn) {
    // A new command has to be added here to have its help checked.
    const std::string commands[] = {"get", "test",       "ls",   "list", "cat", "set",     "add",
                                    "rm",  "comment",    "rm-comment", "edit", "new", "encrypt", "decrypt"};
    const ToolRun help = zqb({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Exit status: 0 success; 1 not found"), std::string::npos) << help.out;
    for (const std::string &command : commands) {
        SCOPED_TRACE(command);
        // The line break and two blanks in front keep comment from being found inside rm-comment,
        // and the blank behind keeps a name from matching a longer one.
        EXPECT_NE(help.out.find("\n  " + command + " "), std::string::npos);
        const ToolRun one = zqb({command, "--help"});
        EXPECT_EQ(one.status, 0);
        EXPECT_EQ(one.err, "");
        EXPECT_EQ(one.out.rfind("usage: zqb " + command + " ", 0), 0u) << one.out;
        EXPECT_NE(one.out.find("\nExample:\n  zqb " + command + " "), std::string::npos) << one.out;
        // Each command states its own exit statuses, apart from the summary in the general help.
        EXPECT_NE(one.out.find("\nExit status: "), std::string::npos) << one.out;
        // Help wins over the arguments, which are not looked at.
        EXPECT_EQ(zqb({command, "no-such-file", "--help"}).status, 0);
    }
    // The tool knows uncomment just well enough to point to rm-comment, so the help must not offer
    // it as a command.
    EXPECT_EQ(help.out.find("uncomment"), std::string::npos);
    const ToolRun version = zqb({"--version"});
    EXPECT_EQ(version.status, 0);
    // The test asks the library it is linked with, so no version number has to be kept up to date
    // here.
    EXPECT_EQ(version.out, std::string("zqbdll ") + zqb_version() + "\n");
}

TEST_F(ToolTest, NewDocumentEndsWithALineEnd) {
    // The date and time vary from run to run, so they are matched as digits. The version is
    // spelled out and has to follow the one the tool stamps. As regex_match takes the whole text,
    // the line end after the root is required and nothing may come after it.
    const std::regex document(
        "<\\?xml version=\"1.0\"\\?>\n"
        "<!--Made by ZQBDLL version 3\\.5\\.1\\.1, on \\d\\d/\\d\\d/\\d\\d, at \\d\\d:\\d\\d:\\d\\d-->\n"
        "<cfg></cfg>\n");
    const ToolRun run = zqb({"new", "cfg"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::regex_match(run.out, document)) << run.out;

    const ToolRun toFile = zqb({"new", "-o", path("new.xml"), "cfg"});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    // The file is matched against the pattern and not against the first run's output, because the
    // clock may have moved on between the two.
    EXPECT_TRUE(std::regex_match(bytesOf(path("new.xml")), document)) << bytesOf(path("new.xml"));
    // The new document is a file the other commands work on.
    const ToolRun add = zqb({"add", "FILE", "cfg", "server", "port=1"}, path("new.xml"));
    EXPECT_EQ(add.status, 0) << add.err;
    // The empty root that new writes as two tags must be able to take a child group.
    EXPECT_EQ(zqb({"get", "FILE", "cfg/server", "port"}, path("new.xml")).out, "1\n");
}

// Makes the token in the test's own process, to compare with what the tool prints. With nameSafe 1
// it matches plain encrypt, and with 0 encrypt --value. The result is copied by length into a
// string before returning. The check is an EXPECT because ASSERT macros need a function that
// returns void.
std::string token(zqb_cipher *cipher, const std::string &text, int nameSafe) {
    const char *out = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(zqb_encrypt(cipher, text.data(), text.size(), nameSafe, &out, &length), ZQB_OK);
    return std::string(out, length);
}

TEST_F(ToolTest, TokensAreTheLibrarysAndAKeyFileSetsTheKey) {
    // A null key selects the built-in one, which the tool must also use when no key file is given.
    zqb_cipher *builtIn = zqb_cipher_new(nullptr);
    const std::string helloToken = token(builtIn, "hello", 1);
    EXPECT_EQ(zqb({"encrypt", "hello"}).out, helloToken + "\n");
    EXPECT_EQ(zqb({"decrypt", helloToken}).out, "hello\n");

    // Some bytes lie outside printable ASCII, so a key read as text or through signed characters
    // would give different tokens.
    const std::string keyBytes = "k3y\x01\xff\x80 sixteen!!";
    // The loop below reads bytes 0 to 15, so a wrong length has to stop the test here.
    ASSERT_EQ(keyBytes.size(), 16u);
    const std::string key = write("test.key", keyBytes);
    uint32_t words[4] = {0, 0, 0, 0};
    // Packs the bytes into four words, lowest byte first: byte 5 goes to word 1, shifted by 8. The
    // cast to unsigned char matters for bytes from 0x80 up, which as signed characters would
    // extend their sign and set the higher bits of the word as well.
    for (int i = 0; i < 16; ++i) words[i / 4] |= uint32_t(static_cast<unsigned char>(keyBytes[i])) << (8 * (i % 4));
    zqb_cipher *keyed = zqb_cipher_new(words);

    // The texts cover an empty one, one that looks like an option, one with markup characters and
    // two long ones.
    const std::string texts[] = {"", "hello", "-starts with a dash", "a b&c<\"'>", std::string(188, 'x'),
                                 std::string(5000, 'y')};
    for (const std::string &text : texts) {
        // The trace is cut to 20 characters so that a failure does not print 5000 of them.
        SCOPED_TRACE(text.substr(0, 20));
        const std::string named = token(keyed, text, 1), value = token(keyed, text, 0);
        // Equal output from two processes requires that the same key and text give the same token
        // each time. The -- ends the options, so a text with a leading dash is taken as text.
        EXPECT_EQ(zqb({"encrypt", "--key-file", key, "--", text}).out, named + "\n");
        EXPECT_EQ(zqb({"encrypt", "--value", "--key-file", key, "--", text}).out, value + "\n");
        EXPECT_EQ(zqb({"decrypt", "--key-file", key, named}).out, text + "\n");
        // Decrypt takes both forms without being told which one it has, and its usage has no
        // --value.
        EXPECT_EQ(zqb({"decrypt", "--key-file", key, value}).out, text + "\n");
    }
    const std::string keyedHello = token(keyed, "hello", 1);
    // If --key-file were ignored, both tokens would be the same.
    EXPECT_NE(keyedHello, helloToken);
    // What comes out under the wrong key is left open, as long as it is not the text.
    EXPECT_NE(zqb({"decrypt", keyedHello}).out, "hello\n");
    // Words that begin with one dash are arguments, not options.
    EXPECT_EQ(zqb({"encrypt", "--key-file", key, "-5"}).out, token(keyed, "-5", 1) + "\n");
    zqb_cipher_free(keyed);
    zqb_cipher_free(builtIn);
}

TEST_F(ToolTest, TokenStoredWithSetDecryptsFromGet) {
    const std::string file = write("config.xml", kConfig);
    const std::string stored = zqb({"encrypt", "s3cret pass"}).out;
    // With no output, size() - 1 below would wrap round and an empty password would be stored.
    ASSERT_FALSE(stored.empty());
    // Cuts off the line end that encrypt prints, which is not part of the token.
    const std::string bare = stored.substr(0, stored.size() - 1);
    // Three users match config/user. Neither this set nor the get after it gives a position, so
    // both have to settle on the same one.
    ASSERT_EQ(zqb({"set", "FILE", "config/user", "password", bare}, file).status, 0);
    // The comparison is with stored and not bare, because get adds a line end of its own.
    EXPECT_EQ(zqb({"get", "FILE", "config/user", "password"}, file).out, stored);
    EXPECT_EQ(zqb({"decrypt", bare}).out, "s3cret pass\n");
}

}  // namespace
