// The zqb program's edits run as a process: the bytes they change and the
// ones they keep, several edits at once, previews and checks, backups, and
// a save interrupted by a signal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "tool_fixture.h"

using namespace zqbtest;
namespace fs = std::filesystem;

namespace {

// One edit and its effect on kConfig. The expected file is made by replacing the first place where
// from occurs, so from must be long enough to hit the right group: a bare role="admin" would hit
// ann, not cy. An empty from stands for a call that leaves the file as it was.
struct EditCase {
    std::vector<std::string> args;
    std::string from;  // the bytes of kConfig the edit changes ...
    std::string to;    // ... and what it writes in their place
};

// By XML's rules a comment line takes the group's indentation and no fill.
std::string commentLine(int indent, const std::string &text) {
    // No blanks are put around the text: commentLine(2, "x") gives two blanks, then the comment
    // with x directly between its marks, then a line end.
    return std::string(indent, ' ') + "<!--" + text + "-->\n";
}

TEST_F(ToolTest, EditsChangeOnlyTheirOwnBytes) {
    // The table fixes several rules. In a text a line end is written as it is, while in an
    // attribute a tab becomes &#9; and a line end &#10;. A new attribute goes after the existing
    // ones. A group added to an empty tag opens the tag and puts the child on a line of its own.
    // Removing a group takes the line end and indentation before it, and also the comment right
    // above it: removing the first user takes the people comment along. A path without an index
    // means the first match.
    const EditCase cases[] = {
        {{"set", "FILE", "config/server[2]", "port", "10443"}, "port=\"9443\"", "port=\"10443\""},
        {{"set", "FILE", "config/server", "port", "8444"}, "port=\"8443\"/>", "port=\"8444\"/>"},
        {{"set", "FILE", "config", "version", "3"}, "version=\"2\"", "version=\"3\""},
        {{"set", "FILE", "/config/@version", "3"}, "version=\"2\"", "version=\"3\""},
        {{"set", "FILE", "config/output", "title", "A & \"B\""}, "Monthly &amp; quarterly", "A &amp; &quot;B&quot;"},
        {{"set", "FILE", "config/output/title", "x<y"}, "Monthly &amp; quarterly", "x&lt;y"},
        {{"set", "FILE", "config/output/title/text()", ""}, "Monthly &amp; quarterly", ""},
        {{"set", "FILE", "config/user[2]", "role", "viewer"}, "\"bob\"/>", "\"bob\" role=\"viewer\"/>"},
        {{"set", "FILE", "config/user[@name='cy']/@role", "user"}, "\"cy\" role=\"admin\"", "\"cy\" role=\"user\""},
        {{"set", "FILE", "config/user[@role='admin'][last()]", "name", "dee"}, "\"cy\"", "\"dee\""},
        {{"set", "FILE", "config/output/title", "caf\xc3\xa9\nnext"}, "Monthly &amp; quarterly", "caf\xc3\xa9\nnext"},
        {{"set", "FILE", "config/server", "note", "a\tb\nc"}, "port=\"8443\"", "port=\"8443\" note=\"a&#9;b&#10;c\""},
        {{"set", "FILE", "config/server", "note", std::string(300, 'n')}, "port=\"8443\"",
         "port=\"8443\" note=\"" + std::string(300, 'n') + "\""},
        {{"add", "FILE", "config/output", "file", "name=a b.pdf", "size=3"}, "</title>\n",
         "</title>\n    <file name=\"a b.pdf\" size=\"3\"/>\n"},
        {{"add", "FILE", "config/server", "mirror"}, "\"8443\"/>", "\"8443\">\n    <mirror/>\n  </server>"},
        {{"add", "--text", "a&b", "FILE", "config", "note", "on=1"}, "admin\"/>\n</config>",
         "admin\"/>\n  <note on=\"1\">a&amp;b</note>\n</config>"},
        {{"rm", "FILE", "config/server[2]"}, "\n  <server host=\"b.example.net\" port=\"9443\"></server>", ""},
        {{"rm", "FILE", "config/user"}, "\n  <!-- people -->\n  <user name=\"ann\" role=\"admin\" />", ""},
        {{"rm", "FILE", "config/user[@name='cy']"}, "\n  <user name=\"cy\" role=\"admin\"/>", ""},
        {{"rm", "FILE", "config/server", "host"}, " host=\"a.example.net\"", ""},
        {{"rm", "FILE", "config/server[2]/@host"}, " host=\"b.example.net\"", ""},
        {{"rm", "--allow-missing", "FILE", "config/nowhere"}, "", ""},
        {{"rm", "--allow-missing", "FILE", "config/server/@nope"}, "", ""},
        {{"comment", "FILE", "config/output", "reports go here"}, "  <output", commentLine(2, "reports go here") + "  <output"},
        {{"comment", "FILE", "config/output/title", "x<y"}, "    <title>", commentLine(4, "x<y") + "    <title>"},
        {{"rm-comment", "FILE", "config/user"}, "\n  <!-- people -->", ""},
        {{"rm-comment", "FILE", "config"}, "\n<!-- Settings -->", ""},
        {{"rm-comment", "FILE", "config/output"}, "", ""},
    };
    // Each case starts from a freshly written file, so no case depends on the one before.
    for (const EditCase &c : cases) {
        SCOPED_TRACE(shown(c.args));
        const std::string file = write("config.xml", kConfig);
        const ToolRun run = zqb(c.args, file);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        // With an empty from the call must still end with status 0: a comment that is not there,
        // or a missing group under --allow-missing, counts as nothing to do.
        EXPECT_EQ(bytesOf(file), c.from.empty() ? kConfig : replaced(kConfig, c.from, c.to));
    }
}

TEST_F(ToolTest, EveryByteAnEditDoesNotChangeStays) {
    // Line ends of every kind, tabs, empty tags in their spellings, a BOM,
    // control bytes and no line end at the end: on Windows too.
    const std::string text =
        "\xef\xbb\xbf<?xml version=\"1.0\"?>\r\n"
        "<cfg>\n"
        "\t<a/>\r"
        "\t<b x=\"1\" />\r\n"
        "\t<c\r\n\t\ty='2'\t/>\n"
        "\t<d></d>\n"
        "\n"
        "\t<e v=\"3\"/><f/>\r\n"
        "</cfg>\x01\n  ";
    const std::string file = write("mixed.xml", text);
    // Here from is looked up in the text as the earlier steps left it, not in the original.
    struct Step {
        std::vector<std::string> args;
        std::string from, to;
    };
    // The steps build on one another: the fourth removes v="4", a value that is there only because
    // the second step wrote it.
    const Step steps[] = {
        {{"set", "FILE", "cfg/b", "x", "10"}, "x=\"1\"", "x=\"10\""},
        {{"set", "FILE", "cfg/e/@v", "4"}, "v=\"3\"", "v=\"4\""},
        {{"set", "FILE", "cfg/a", "k", "v"}, "<a/>", "<a k=\"v\"/>"},
        {{"rm", "FILE", "cfg/e/@v"}, " v=\"4\"", ""},
        {{"set", "FILE", "cfg/d/text()", "t"}, "<d></d>", "<d>t</d>"},
    };
    // Carried from step to step beside the file, so a stray change made by one step still shows in
    // the comparisons after it.
    std::string expected = text;
    for (const Step &s : steps) {
        SCOPED_TRACE(shown(s.args));
        const ToolRun run = zqb(s.args, file);
        EXPECT_EQ(run.status, 0) << run.err;
        expected = replaced(expected, s.from, s.to);
        EXPECT_EQ(bytesOf(file), expected);
    }
    // Through standard input and output the same.
    const ToolRun piped = zqb({"set", "-", "cfg/b", "x", "1"}, "", text);
    // The attribute x is 1 in this text already, so the output must be the input again, with its
    // BOM, lone CR and control byte. A stream in Windows text mode would turn LF into CR LF and
    // fail here.
    EXPECT_EQ(piped.out, text);
}

TEST_F(ToolTest, NewLinesTakeTheLineEndOfTheirPlace) {
    // withCrLf only puts a CR before each LF, so the lone CR inside this comment stays a line end
    // of another kind. The added line must still end in CR LF, as the lines around it do.
    const std::string text = replaced(kConfig, "<!-- Settings -->", "<!-- Set\rtings -->");
    const std::string file = write("crlf.xml", withCrLf(text));
    const ToolRun add = zqb({"add", "FILE", "config", "extra", "on=1"}, file);
    EXPECT_EQ(add.status, 0) << add.err;
    // The new line is put into the LF text first and the whole is converted afterwards, so the
    // expected line gets its CR LF the same way as the others.
    EXPECT_EQ(bytesOf(file), withCrLf(replaced(text, "admin\"/>\n</config>",
                                               "admin\"/>\n  <extra on=\"1\"/>\n</config>")));
}

#ifndef _WIN32
// The inode tells a replaced file from one left alone: a file renamed over another brings its own
// inode with it. The result is 0 when stat fails.
ino_t inodeOf(const std::string &file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}
#endif

TEST_F(ToolTest, AnEditThatChangesNothingWritesNothing) {
    // Nothing is written in three situations: the value is already the one asked for, there is
    // nothing to remove, or later edits undo earlier ones. The title counts as equal although the
    // call says & and the file says &amp;. Version goes from 2 to 7 and back to 2, and extra is
    // added and removed, so what counts is the final text and not whether edits were made.
    const std::vector<std::vector<std::string>> calls = {
        {"set", "FILE", "config/server[2]", "port", "9443"},
        {"set", "FILE", "config/output/title", "Monthly & quarterly"},
        {"set", "--backup", "FILE", "config/@version", "2"},
        {"rm-comment", "FILE", "config/output"},
        {"rm", "--allow-missing", "FILE", "config/user[@name='zed']"},
        {"edit", "-e", "set config version 7", "-e", "set config version 2", "FILE"},
        {"edit", "-e", "add config extra", "-e", "rm config/extra", "FILE"},
    };
    // Thirty days back, so even a file system with coarse times would show a write made during the
    // test.
    const fs::file_time_type past = fs::file_time_type::clock::now() - std::chrono::hours(30 * 24);
    for (const std::vector<std::string> &args : calls) {
        SCOPED_TRACE(shown(args));
        const std::string file = write("config.xml", kConfig);
        fs::last_write_time(file, past);
        const fs::file_time_type before = fs::last_write_time(file);  // as the file system rounds it
#ifndef _WIN32
        const ino_t inode = inodeOf(file);
#endif
        const ToolRun run = zqb(args, file);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(bytesOf(file), kConfig);
        EXPECT_EQ(fs::last_write_time(file), before);
#ifndef _WIN32
        EXPECT_EQ(inodeOf(file), inode);
#endif
        // One of the calls asks for --backup. Without a save there is no replaced file to keep, so
        // no backup may appear either.
        EXPECT_FALSE(fs::exists(file + "~"));
    }
}

TEST_F(ToolTest, EditAppliesAllItsEditsWithOneSaveOrNone) {
    const std::string file = write("config.xml", kConfig);
    // Each edit sees what the ones before it did.
    const ToolRun run = zqb({"edit", "-e", "set config/server port 1", "-e", "rm config/user[@name='bob']", "-e",
                             "add --text 'hi there' config user name=dee", "-e", "set config/user[last()] role \"a b\"",
                             "FILE"},
                            file);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The expected text goes through the same edits in the same order. The group dee is added as
    // the last child of config, so user[last()] in the fourth edit finds it and puts role after
    // its name.
    std::string expected = replaced(kConfig, "port=\"8443\"", "port=\"1\"");
    expected = replaced(expected, "\n  <user name=\"bob\"/>", "");
    expected = replaced(expected, "admin\"/>\n</config>",
                        "admin\"/>\n  <user name=\"dee\" role=\"a b\">hi there</user>\n</config>");
    EXPECT_EQ(bytesOf(file), expected);

    // One edit that fails: the file stays as it was, the message names it.
    const std::string again = write("again.xml", kConfig);
    // The first and third edits would succeed by themselves. The second finds no user named zed,
    // and that alone must keep the first from being saved.
    const ToolRun failed = zqb({"edit", "-e", "set config/server port 1", "-e", "rm config/user[@name='zed']", "-e",
                                "set config version 9", "FILE"},
                               again);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    // Edits are counted from 1, and the message repeats the failed edit's words before it names
    // the file and the reason.
    EXPECT_EQ(failed.err, "zqb: edit: edit 2 (rm config/user[@name='zed']): " + again +
                              ": no group config/user[@name='zed']\n");
    EXPECT_EQ(bytesOf(again), kConfig);
    // The quotes make a b one word, which then fails as a group name. This refusal has status 4,
    // while a group that is not found has status 1.
    const ToolRun refused = zqb({"edit", "-e", "set config/server port 1", "-e", "add config 'a b'", "FILE"}, again);
    EXPECT_EQ(refused.status, 4);
    // The edit is shown with its words joined by blanks and without the quotes it was typed with.
    EXPECT_EQ(refused.err,
              "zqb: edit: edit 2 (add config a b): cannot write the group name 'a b': a name cannot hold a blank\n");
    EXPECT_EQ(bytesOf(again), kConfig);
}

TEST_F(ToolTest, OnlyAsciiIsWrittenIntoAFileOfAnotherEncoding) {
    // The tool writes UTF-8: in a file declared in another encoding those
    // bytes would read as other characters.
    const std::string latin =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<books>\n  <book id=\"1\">Caf\xe9</book>\n</books>\n";
    // The common end of the messages below; what comes before it names the command, the file and
    // what could not be written.
    const std::string refusal =
        ": the file's encoding is ISO-8859-1, and a text beyond ASCII can be written only into a UTF-8 file\n";
    // Each place a text can go is tried: a group's text, an attribute's value and name, the
    // attributes and text of an added group, a comment, and an edit within a script. The literals
    // with N\xc3\xa9 are split before the e because a hex escape takes in every hex digit that
    // follows, and e is one.
    const Case refused[] = {
        {{"set", "FILE", "books/book", "Caf\xc3\xa9"},
         "zqb: set: FILE: cannot set the text of books/book (line 3)" + refusal},
        {{"set", "FILE", "books/book", "id", "\xc3\xa9"},
         "zqb: set: FILE: cannot set id of books/book (line 3)" + refusal},
        {{"set", "FILE", "books/book", "na\xc3\xafve", "1"},
         "zqb: set: FILE: cannot set na\xc3\xafve of books/book (line 3)" + refusal},
        {{"add", "FILE", "books", "book", "title=N\xc3\xa9" "e"}, "zqb: add: FILE: cannot add book to books" + refusal},
        {{"add", "--text", "N\xc3\xa9" "e", "FILE", "books", "book"},
         "zqb: add: FILE: cannot add book to books" + refusal},
        {{"comment", "FILE", "books/book", "caf\xc3\xa9"},
         "zqb: comment: FILE: cannot write a comment above books/book (line 3)" + refusal},
        {{"edit", "-e", "set books/book id 2", "-e", "set books/book/@id \xc3\xa9", "FILE"},
         "zqb: edit: edit 2 (set books/book/@id \xc3\xa9): FILE: cannot set id of books/book (line 3)" + refusal},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(shown(c.args));
        const std::string file = write("books.xml", latin);
        const ToolRun run = zqb(c.args, file);
        EXPECT_EQ(run.status, 4);
        // Each text holds FILE once, so a single replacement puts in the real path.
        EXPECT_EQ(run.err, replaced(c.text, "FILE", file));
        // In the edit case the first edit is plain ASCII and would fit, yet it must not reach the
        // file without the second.
        EXPECT_EQ(bytesOf(file), latin);
    }
    // ASCII goes into any such file; UTF-8 into a file that says UTF-8 in any
    // spelling, or names no encoding.
    const struct {
        // The first line of the file, possibly with a BOM before it. An empty one leaves a file
        // that begins with a line end and names no encoding.
        std::string declaration;
        std::string value;
        std::string text;  // as written
    } written[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Cafe", "Cafe"},
        {"<?xml version='1.0' encoding = 'windows-1252' ?>", "Cafe & more", "Cafe &amp; more"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"\xef\xbb\xbf<?xml version=\"1.0\" encoding='UTF8'?>", "Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"<?xml version=\"1.0\"?>", "Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"", "Caf\xc3\xa9", "Caf\xc3\xa9"},
    };
    for (const auto &w : written) {
        SCOPED_TRACE(w.declaration);
        const std::string before = w.declaration + "\n<books>\n  <book id=\"1\">Tea</book>\n</books>\n";
        const std::string file = write("books.xml", before);
        const ToolRun run = zqb({"set", "FILE", "books/book", w.value}, file);
        EXPECT_EQ(run.status, 0) << run.err;
        // Nothing is converted between encodings: apart from the & written as &amp;, the value's
        // bytes must arrive as they were given.
        EXPECT_EQ(bytesOf(file), replaced(before, "Tea", w.text));
    }
}

TEST_F(ToolTest, AnEditScriptEndsAsTheSameEditsOneCallEach) {
    // An edit goes on from the selection the one before it left where it
    // can: a script of edits up, down and across a list, with groups added
    // and deleted between them, ends as the same edits made one call each.
    std::string text = "<r>\n";
    // The number of b groups in each a, kept in step with the edits so that every path made below
    // exists. It starts as k % 4: a[3] has three, a[4] and a[12] have none.
    std::vector<int> children;
    for (int k = 1; k <= 12; ++k) {
        text += "  <a v=\"" + std::to_string(k) + "\">\n";
        children.push_back(k % 4);
        for (int j = 1; j <= k % 4; ++j) text += "    <b w=\"" + std::to_string(j) + "\"/>\n";
        text += "  </a>\n";
    }
    text += "</r>\n";
    // A fixed seed gives the same list of edits in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The result lies between 0 and n - 1, so n must not be 0. The low bits of such a
        // generator repeat after few steps; the shift drops the lowest eight.
        return (seed >> 8) % n;
    };
    // First the same group again after it was deleted, and after a group was added.
    std::vector<std::vector<std::string>> edits = {
        {"set", "r/a[3]/b[2]", "w", "s"}, {"rm", "r/a[3]/b[2]"}, {"set", "r/a[3]/b[2]", "w", "t"},
        {"add", "r/a[3]", "b"},           {"set", "r/a[3]/b[3]", "w", "u"}, {"comment", "r/a[3]/b[3]", "c"},
        {"set", "r/a[3]/b[3]", "w", "v"},
    };
    // The fixed edits above remove one b from a[3] and add one, so its count goes 3, 2, 3 and
    // children is right again when the random edits start.
    for (int e = 0; e < 60; ++e) {
        const int k = static_cast<int>(next(12)) + 1;
        const std::string a = "r/a[" + std::to_string(k) + "]", n = std::to_string(e);
        // A reference, so that the ++ and -- below change the count kept in children.
        int &count = children[static_cast<std::size_t>(k - 1)];
        // Kinds 1 and 3 need a b to work on. When the chosen a has none they fall through to the
        // last branch and set v on the a itself, so every edit in the list can succeed.
        const uint32_t kind = next(5);
        if (kind == 1 && count > 0) {
            edits.push_back({"set", a + "/b[" + std::to_string(next(static_cast<uint32_t>(count)) + 1) + "]", "w", n});
        } else if (kind == 2) {
            edits.push_back({"add", a, "b", "w=" + n});
            ++count;
        } else if (kind == 3 && count > 0) {
            edits.push_back({"rm", a + "/b[" + std::to_string(next(static_cast<uint32_t>(count)) + 1) + "]"});
            --count;
        } else if (kind == 4) {
            edits.push_back({"comment", a, "c" + n});
        } else {
            edits.push_back({"set", a, "v", n});
        }
    }
    const std::string once = write("once.xml", text), each = write("each.xml", text);
    std::string script;
    // Taken as a copy, since the file name is put into it for the single call while the list
    // itself stays as it is.
    for (std::vector<std::string> edit : edits) {
        // Joining with blanks needs no quoting, because none of these words holds a blank, a quote
        // or a #.
        for (const std::string &word : edit) script += word + " ";
        script += "\n";
        // The file comes right after the command: set r/a[3] v 5 becomes set, the file, r/a[3], v,
        // 5.
        edit.insert(edit.begin() + 1, each);
        const ToolRun run = zqb(edit);
        // Stops at the first failure, since after a missed edit the two files would differ for
        // that reason alone.
        ASSERT_EQ(run.status, 0) << shown(edit) << ": " << run.err;
    }
    const ToolRun run = zqb({"edit", "-f", write("all.zqb", script), "FILE"}, once);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bytesOf(once), bytesOf(each));
    // Without this the test would also pass if neither way changed anything.
    EXPECT_NE(bytesOf(once), text);
}

TEST_F(ToolTest, EditScriptsFromFilesAndStandardInput) {
    // One script with the whole syntax: a CR LF line end, a comment on its own line and one after
    // an edit, an empty line, a line carried on by a backslash, and both kinds of quotes. In
    // single quotes the text 'it'\''s "new"' reads as it's "new", since the quote is closed, an
    // escaped one is added and the quote opens again. In double quotes a backslash keeps the next
    // quote, backslash or dollar sign as a plain character.
    const std::string script =
        "# the servers\r\n"
        "set config/server[2] port 10443   # the second one\r\n"
        "\n"
        "set config/output title 'it'\\''s \"new\"'\n"
        "comment config/output \\\n"
        "    \"two words\"\n"
        "set config/user[@name='cy'] role \"say \\\"hi\\\" \\\\ \\$x\"\n";
    // Values are read from the script first and escaped for XML afterwards, so the title's
    // apostrophe and quotes end up as entities while the backslash and dollar sign stay as they
    // are.
    std::string expected = replaced(kConfig, "\"9443\"", "\"10443\"");
    expected = replaced(expected, "Monthly &amp; quarterly", "it&apos;s &quot;new&quot;");
    expected = replaced(expected, "  <output", commentLine(2, "two words") + "  <output");
    expected = replaced(expected, "\"cy\" role=\"admin\"", "\"cy\" role=\"say &quot;hi&quot; \\ $x\"");

    const std::string file = write("config.xml", kConfig);
    const std::string scriptFile = write("site.zqb", script);
    const ToolRun fromFile = zqb({"edit", "-f", scriptFile, "FILE"}, file);
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(bytesOf(file), expected);

    const std::string other = write("other.xml", kConfig);
    // With -f - the script comes from standard input, and the document is still the named file.
    const ToolRun fromInput = zqb({"edit", "-f", "-", "FILE"}, other, script);
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(bytesOf(other), expected);

    const std::string broken = write("broken.zqb", "set config version 3\n\nrm config/nowhere\n");
    const ToolRun failed = zqb({"edit", "-f", broken, "FILE"}, other);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err,
              "zqb: edit: " + broken + " line 3 (rm config/nowhere): " + other + ": no group config/nowhere\n");
    EXPECT_EQ(bytesOf(other), expected);
    const ToolRun unclosed =
        zqb({"edit", "-f", write("open.zqb", "set config version 3\nset config x \"a\n\n"), "FILE"}, other);
    EXPECT_EQ(unclosed.status, 2);
    // rfind with position 0 tests how the message starts; what follows the first line is left
    // open.
    EXPECT_EQ(unclosed.err.rfind("zqb: edit: " + path("open.zqb") + " line 2: a \" is not closed\n", 0), 0u)
        << unclosed.err;
    const ToolRun noScript = zqb({"edit", "-f", path("none.zqb"), "FILE"}, other);
    EXPECT_EQ(noScript.status, 3);
    EXPECT_EQ(noScript.err, "zqb: edit: cannot read the script " + path("none.zqb") + ": No such file or directory\n");
}

TEST_F(ToolTest, ADryRunOverSeveralFilesNamesEach) {
    const std::string a = write("a.xml", "<r x=\"1\"/>\n");
    const std::string b = write("b.xml", "<r x=\"2\"/>");
    const ToolRun run = zqb({"edit", "-n", "-e", "set r x 3", a, b});
    EXPECT_EQ(run.status, 0) << run.err;
    // After each header comes the file's text as it is, with an empty line before the next header.
    // The second file has no line end at its end, and none is added to the output.
    EXPECT_EQ(run.out, "==> " + a + " <==\n<r x=\"3\"/>\n\n==> " + b + " <==\n<r x=\"3\"/>");
    EXPECT_EQ(zqb({"edit", "-n", "-e", "set r x 3", a}).out, "<r x=\"3\"/>\n");  // one file: its text alone
    EXPECT_EQ(bytesOf(a), "<r x=\"1\"/>\n");
}

TEST_F(ToolTest, EditOfSeveralFilesEditsEachOnItsOwn) {
    const std::string good = write("good.xml", kConfig);
    const std::string noServer = write("no-server.xml", "<config version=\"1\">\n</config>\n");
    const std::string otherRoot = write("other-root.xml", "<settings/>\n");
    const std::string alsoGood = write("also-good.xml", withCrLf(kConfig));
    // The files fail in different ways: one lacks the server group, so only its second edit fails,
    // and one has another root, so its first edit does.
    const ToolRun run = zqb({"edit", "-e", "set config version 5", "-e", "set config/server port 1", good, noServer,
                             otherRoot, alsoGood});
    EXPECT_EQ(run.status, 3);  // the worst of 0, 1, 3, 0
    // Both failures are reported, in the order the files were given, each with the number of the
    // edit that failed.
    EXPECT_EQ(run.err, "zqb: edit: edit 2 (set config/server port 1): " + noServer +
                           ": no group config/server\n"
                           "zqb: edit: edit 1 (set config version 5): " + otherRoot +
                           ": no root group config (its root is settings)\n");
    const std::string edited = replaced(replaced(kConfig, "\"2\"", "\"5\""), "\"8443\"", "\"1\"");
    EXPECT_EQ(bytesOf(good), edited);
    // Setting version to 5 would have worked here. Since the second edit failed, the file keeps
    // version 1.
    EXPECT_EQ(bytesOf(noServer), "<config version=\"1\">\n</config>\n");
    EXPECT_EQ(bytesOf(otherRoot), "<settings/>\n");
    // The last file comes after two that failed and is edited all the same, with its CR LF line
    // ends kept.
    EXPECT_EQ(bytesOf(alsoGood), withCrLf(edited));
}

TEST_F(ToolTest, PreviewsAndChecksWriteNothing) {
    const std::string diff =
        "--- FILE\n"
        "+++ FILE\n"
        "@@ -2,7 +2,7 @@\n"
        " <!-- Settings -->\n"
        " <config version=\"2\">\n"
        "   <server host=\"a.example.net\" port=\"8443\"/>\n"
        "-  <server host=\"b.example.net\" port=\"9443\"></server>\n"
        "+  <server host=\"b.example.net\" port=\"10443\"></server>\n"
        "   <output format=\"pdf\">\n"
        "     <folder>/var/reports</folder>\n"
        "     <title>Monthly &amp; quarterly</title>\n";
    const std::string edited = replaced(kConfig, "\"9443\"", "\"10443\"");
    // Builds the same edit with other options, placed right after the command: call({"--check"})
    // gives set --check FILE config/server[2] port 10443.
    auto call = [](std::vector<std::string> options) {
        options.insert(options.begin(), "set");
        for (const char *word : {"FILE", "config/server[2]", "port", "10443"}) options.push_back(word);
        return options;
    };
    // Status 1 from --check means the edit would change the file, 0 that it would not. --check
    // prints nothing unless --diff is added, while --dry-run prints the whole edited text. In the
    // edit case version goes to 3 and back to 2, which counts as no change.
    const Case previews[] = {
        {call({"--dry-run"}), edited},
        {call({"-n", "--diff"}), diff},
        {call({"--check"}), "", 1},
        {call({"--check", "--diff"}), diff, 1},
        {call({"--check", "--backup"}), "", 1},
        {{"set", "--check", "FILE", "config/server[2]", "port", "9443"}, ""},
        {{"set", "--check", "--diff", "FILE", "config/server[2]", "port", "9443"}, ""},
        {{"edit", "--check", "-e", "set config version 3", "-e", "set config version 2", "FILE"}, ""},
    };
    for (const Case &c : previews) {
        SCOPED_TRACE(shown(c.args));
        const std::string file = write("config.xml", kConfig);
        ToolRun run = zqb(c.args, file);
        for (std::size_t at; (at = run.out.find(file)) != std::string::npos;) run.out.replace(at, file.size(), "FILE");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.text);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(bytesOf(file), kConfig);
        // One of the cases joins --backup with --check, and even that must leave no backup behind.
        EXPECT_FALSE(fs::exists(file + "~"));
    }

    // --diff alone writes the edit and prints what it did.
    const std::string file = write("config.xml", kConfig);
    const ToolRun written = zqb(call({"--diff"}), file);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(bytesOf(file), edited);
    // replaced changes only the first match, so it is called twice, once for each of the two
    // header lines.
    EXPECT_EQ(written.out, replaced(replaced(diff, "FILE", file), "FILE", file));
    // To another file: both names in the header; a file without a final line end.
    const std::string bare = write("bare.xml", "<a x=\"1\"/>");
    const ToolRun toOut = zqb({"set", "--diff", "-o", path("out.xml"), "FILE", "a", "x", "2"}, bare);
    // A hunk of a single line leaves out the count, so the header reads -1 +1 and not -1,1 +1,1.
    // The note on the missing line end appears after the old and the new line, as neither text has
    // one.
    EXPECT_EQ(toOut.out, "--- " + bare + "\n+++ " + path("out.xml") +
                             "\n@@ -1 +1 @@\n-<a x=\"1\"/>\n\\ No newline at end of file\n+<a x=\"2\"/>\n"
                             "\\ No newline at end of file\n");
    EXPECT_EQ(bytesOf(path("out.xml")), "<a x=\"2\"/>");
    EXPECT_EQ(bytesOf(bare), "<a x=\"1\"/>");
    // With standard input there is no file to name, so both header lines show a single dash.
    const ToolRun piped = zqb({"set", "--diff", "-n", "-", "a", "x", "2"}, "", "<a x=\"1\"/>\n");
    EXPECT_EQ(piped.out, "--- -\n+++ -\n@@ -1 +1 @@\n-<a x=\"1\"/>\n+<a x=\"2\"/>\n");
}

TEST_F(ToolTest, DiffHunksKeepThreeLinesOfContext) {
    std::string text = "<r>\n";
    for (int i = 1; i <= 30; ++i) text += "  <i n=\"" + std::to_string(i) + "\"/>\n";
    text += "</r>\n";
    const std::string file = write("list.xml", text);
    auto line = [](const char *mark, const std::string &n) { return std::string(mark) + "  <i n=\"" + n + "\"/>\n"; };
    auto same = [&](int from, int to) {
        std::string out;
        for (int i = from; i <= to; ++i) out += line(" ", std::to_string(i));
        return out;
    };
    // Changes 6 lines apart share a hunk; 7 lines apart they do not.
    const ToolRun run = zqb({"edit", "-n", "--diff", "-e", "set r/i[3] n x", "-e", "set r/i[10] n y", "-e",
                             "set r/i[18] n z", "-e", "rm r/i[30]", "FILE"},
                            file);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "--- " + file + "\n+++ " + file + "\n" +
                           "@@ -1,14 +1,14 @@\n <r>\n" + same(1, 2) + line("-", "3") + line("+", "x") + same(4, 9) +
                           line("-", "10") + line("+", "y") + same(11, 13) +
                           "@@ -16,7 +16,7 @@\n" + same(15, 17) + line("-", "18") + line("+", "z") + same(19, 21) +
                           "@@ -28,5 +28,4 @@\n" + same(27, 29) + line("-", "30") + " </r>\n");
}

TEST_F(ToolTest, BackupKeepsTheReplacedFile) {
    const std::string file = write("config.xml", kConfig);
    ToolRun run = zqb({"set", "--backup", "FILE", "config", "version", "3"}, file);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string three = replaced(kConfig, "\"2\"", "\"3\"");
    EXPECT_EQ(bytesOf(file), three);
    EXPECT_EQ(bytesOf(file + "~"), kConfig);
    // A second backup replaces the first; a suffix of one's own.
    run = zqb({"set", "--backup", "FILE", "config", "version", "4"}, file);
    EXPECT_EQ(bytesOf(file + "~"), three);
    run = zqb({"edit", "--backup=.orig", "-e", "set config version 5", "FILE"}, file);
    EXPECT_EQ(run.status, 0) << run.err;
    // The backup holds the text from just before this save, version 4, and not the first version
    // the test began with.
    EXPECT_EQ(bytesOf(file + ".orig"), replaced(kConfig, "\"2\"", "\"4\""));
    EXPECT_EQ(bytesOf(file), replaced(kConfig, "\"2\"", "\"5\""));
    // With -o the file replaced is OUT; a new OUT has nothing to keep.
    const std::string out = path("out.xml");
    run = zqb({"set", "--backup", "-o", out, "FILE", "config", "version", "6"}, file);
    // There was no out.xml before this call, so there is nothing to back up. The next call
    // replaces it, and then the backup holds version 6.
    EXPECT_FALSE(fs::exists(out + "~"));
    run = zqb({"set", "--backup", "-o", out, "FILE", "config", "version", "7"}, file);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(bytesOf(out + "~"), replaced(kConfig, "\"2\"", "\"6\""));
    EXPECT_EQ(bytesOf(out), replaced(kConfig, "\"2\"", "\"7\""));
#ifndef _WIN32
    // The backup keeps the old file's mode and times.
    const std::string kept = write("kept.xml", kConfig);
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(kept, old);
    // Read back after setting, because the file system may round the time; the comparison below
    // needs the value it really stored.
    const fs::file_time_type oldTime = fs::last_write_time(kept);
    run = zqb({"set", "--backup", "FILE", "config", "version", "9"}, kept);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::status(kept + "~").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::last_write_time(kept + "~"), oldTime);
    EXPECT_EQ(bytesOf(kept + "~"), kConfig);
    // Two different inodes show that the backup and the file are separate files and not two names
    // for one.
    EXPECT_NE(inodeOf(kept + "~"), inodeOf(kept));
    // A file reached through a link: the backup holds the old text, not a second link.
    const std::string real = write("real.xml", kConfig);
    fs::create_symlink(real, path("link.xml"));
    run = zqb({"set", "--backup", "FILE", "config", "version", "8"}, path("link.xml"));
    EXPECT_EQ(run.status, 0) << run.err;
    // The backup is named after the link and lies beside it, but it must be a plain file. As a
    // copy of the link it would lead to real.xml, which by then holds the new text.
    EXPECT_FALSE(fs::is_symlink(path("link.xml~")));
    EXPECT_EQ(bytesOf(path("link.xml~")), kConfig);
    EXPECT_EQ(bytesOf(real), replaced(kConfig, "\"2\"", "\"8\""));
#endif
}

TEST_F(ToolTest, StandardInputAndOutput) {
    const std::string edited = replaced(kConfig, "\"9443\"", "\"10443\"");
    EXPECT_EQ(zqb({"get", "-", "config/server[2]", "host"}, "", kConfig).out, "b.example.net\n");
    const ToolRun set = zqb({"set", "-", "config/server[2]", "port", "10443"}, "", kConfig);
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.err, "");
    EXPECT_EQ(set.out, edited);
    // An edit that changes nothing still prints the document.
    EXPECT_EQ(zqb({"set", "-", "config/server[2]", "port", "9443"}, "", kConfig).out, kConfig);
    // Standard input with CR LF comes out with CR LF; only the port's digits differ.
    EXPECT_EQ(zqb({"set", "-", "config/server[2]", "port", "10443"}, "", withCrLf(kConfig)).out, withCrLf(edited));
    EXPECT_EQ(zqb({"cat", "-"}, "", kConfig).out, kConfig);
    EXPECT_EQ(zqb({"edit", "-e", "set config/server[2] port 10443", "-"}, "", kConfig).out, edited);

    // -o OUT takes the result; FILE stays.
    const std::string file = write("config.xml", kConfig);
    // Here -o comes after the edit's words, in other calls before them; both orders must work.
    const ToolRun toOut = zqb({"set", "FILE", "config/server[2]", "port", "10443", "-o", path("out.xml")}, file);
    EXPECT_EQ(toOut.status, 0);
    EXPECT_EQ(toOut.out, "");
    EXPECT_EQ(bytesOf(path("out.xml")), edited);
    EXPECT_EQ(bytesOf(file), kConfig);
    // A dash after -o sends the result to standard output although the input is a file.
    EXPECT_EQ(zqb({"set", "-o", "-", "FILE", "config/server[2]", "port", "10443"}, file).out, edited);
    const ToolRun inToOut = zqb({"rm", "-o", path("out2.xml"), "-", "config/server[2]", "port"}, "", kConfig);
    EXPECT_EQ(inToOut.status, 0);
    EXPECT_EQ(bytesOf(path("out2.xml")), replaced(kConfig, " port=\"9443\"", ""));

    // A refused edit writes nothing to standard output.
    const ToolRun refused = zqb({"set", "-", "config/server[3]", "port", "1"}, "", kConfig);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    // In messages the dash is spelled out as standard input.
    EXPECT_EQ(refused.err, "zqb: set: standard input: no group config/server[3]\n");
}

#ifndef _WIN32
// The names in folder other than keep.
std::vector<std::string> othersIn(const std::string &folder, const std::string &keep) {
    // Names come in the order the directory gives them, which is not sorted; the callers only ask
    // whether there are any.
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(ToolTest, InterruptedSaveLeavesTheOldOrTheNewFileAndNoTemporary) {
    std::string text = "<r>\n";
    // 40 MiB, so that writing the file takes long enough for a signal to land in the middle of it.
    const std::size_t size = 40u << 20;
    // The extra 100 bytes leave room for the last item, which may run past size, and for the
    // closing tag, so the string is not moved while it grows.
    text.reserve(size + 100);
    while (text.size() < size) text += "  <item a=\"1\" b=\"a value to make the file long\"/>\n";
    text += "</r>\n";
    // Only the first item changes, as r/item without an index means the first one.
    const std::string edited = replaced(text, "a=\"1\"", "a=\"2\"");
    // A folder apart from dir_, where the program's stream files lie: those would be taken for the
    // save's temporary file.
    const std::string folder = path("target");
    fs::create_directories(folder);
    const std::string file = folder + "/big.xml";
    // The signal goes the moment the save's temporary file is there; a save
    // that makes none with a name gets its signals after set delays instead.
    int interrupted = 0;
    // One start, signal and check. A delay of 0 means the signal is sent when a second name shows
    // up in the folder; a positive one sends it after that many milliseconds.
    auto trial = [&](int signal, int delayMs) {
        SCOPED_TRACE(std::to_string(signal) + " after " + std::to_string(delayMs) + " ms");
        write("target/big.xml", text);
        const int pid = startTool({"set", file, "r/item", "a", "2"}, dir_);
        const auto start = std::chrono::steady_clock::now();
        bool sent = false;
        int status = 0;
        for (;;) {
            // The loop polls without a pause, because the temporary file may be there only for a
            // short time.
            const bool due = delayMs > 0 ? std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(delayMs)
                                         : !othersIn(folder, "big.xml").empty();
            if (due) {
                // The child has not been waited for yet, so its process id cannot have passed to
                // another process.
                kill(pid, signal);
                sent = true;
                break;
            }
            // The program finished before the signal was due. This call has already collected it,
            // so sent stays false and waitTool is not called a second time.
            if (waitpid(pid, &status, WNOHANG) == pid) break;
        }
        if (sent) {
            status = waitTool(pid);
            // The signal takes effect, once the file is replaced.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            // Adds 1 when the signal ended the program; the total is checked at the end.
            interrupted += WIFSIGNALED(status);
        }
        EXPECT_EQ(othersIn(folder, "big.xml"), std::vector<std::string>());
        const std::string now = bytesOf(file);
        // The file must be one of the two texts in full, not cut short or mixed. The message gives
        // only its size, since a failed comparison of the strings would print some 40 MiB.
        EXPECT_TRUE(now == text || now == edited) << now.size();
    };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM, SIGINT, SIGHUP}) trial(signal, 0);
    // Reached only when no trial so far ended by its signal, as when no second name ever appears.
    // The delays are spread from 20 to 400 ms because the length of a save depends on the machine.
    if (interrupted == 0)
        for (const int delayMs : {20, 50, 100, 200, 400})
            for (const int signal : {SIGTERM, SIGINT, SIGHUP}) trial(signal, delayMs);
    // If every run had ended by itself the checks above would say nothing about interruption, so
    // at least one must have been cut off.
    EXPECT_GT(interrupted, 0);
}
#endif

}  // namespace
