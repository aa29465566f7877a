/*
 * Ties the command names to the functions that carry them out. Each row of kCommands holds a
 * command's help texts, the options it accepts, the bounds for its arguments and either a function
 * that runs it whole or one that applies it as an edit. findCommand looks a row up by name.
 * runSingleEdit makes a list of one edit from an editing command, runEdit gathers a list from -e
 * and -f, and both hand it to editFiles, whose status they return. Errors found here leave as a
 * thrown UsageError or Failure.
 */
#include "commands.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "edit_script.h"
#include "edits.h"
#include "failure.h"
#include "file_edits.h"
#include "names.h"
#include "reading.h"

namespace zqbtool {
namespace {

// The largest std::size_t, used in kCommands as the upper bound for commands that take any number
// of arguments.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);
// Shared by the commands that change a file. The command new takes kOutput alone, as it has no old
// text to compare with or back up.
constexpr unsigned kEditing = kOutput | kPreview;

// The result has two meanings: the bytes of the file when ok is true, the reason for the failure
// when it is false, so the caller must look at ok first. The path "-" reads standard input, which
// stays open. Binary mode keeps line ends as they are in the file.
std::string readWholeFile(const std::string &path, bool &ok) {
    std::FILE *file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    std::string bytes;
    ok = file != nullptr;
    if (!file) return std::strerror(errno);
    char block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    // fread gives 0 at the end of the file and after an error alike, and ferror tells them apart.
    // It has to be asked before fclose, after which the stream may no longer be used.
    ok = !std::ferror(file);
    if (file != stdin) std::fclose(file);
    return ok ? bytes : std::string("read error");
}

std::string joined(const std::vector<std::string> &words) {
    std::string out;
    for (const std::string &w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Gathers the edits of all sources into one list, in the order given, before editFiles is called
// once for all the files. A script that cannot be read therefore stops the command before the
// first file is edited, even when good edits came before it.
int runEdit(const CommandLine &line) {
    if (line.edits.empty()) throw UsageError("no edits: give -e EDIT or -f SCRIPT");
    std::vector<Edit> edits;
    for (const EditSource &source : line.edits) {
        std::string text = source.text;
        const std::string name = source.isScript ? (source.text == "-" ? "standard input" : source.text) : "-e";
        if (source.isScript) {
            bool ok;
            text = readWholeFile(source.text, ok);
            if (!ok) throw Failure(kFileFailed, "cannot read the script " + name + ": " + text);
            // Reading the script uses standard input up, so nothing would be left for a document
            // that is to come from there too.
            for (const std::string &file : line.args)
                if (source.text == "-" && file == "-") throw UsageError("standard input holds the script: FILE cannot be '-'");
        }
        for (const ScriptLine &words : splitScript(text, name)) {
            const std::string shown = source.isScript ? name + " line " + std::to_string(words.line)
                                                      : "edit " + std::to_string(edits.size() + 1);
            edits.push_back(editFromWords(words.words, shown + " (" + joined(words.words) + ")"));
        }
    }
    // Differs from the check at the top: sources were given, but they held no edit, as with a
    // script of comments alone.
    if (edits.empty()) throw UsageError("the scripts hold no edits");
    return editFiles("edit", line, line.args, edits);
}

// Relies on args holding the root's name, for which kCommands sets both bounds to 1. The name is
// checked first, so that a bad one is refused with nameProblem's reason before a document is made.
int runNew(const CommandLine &line) {
    const std::string &root = line.args[0];
    const std::string problem = nameProblem(root);
    if (!problem.empty()) throw Failure(kRefused, "cannot make a document with the root '" + root + "': " + problem);
    Document made;
    made.create(root);
    // The text ends with the root's end tag: a final line end as its lines have.
    std::string text(made.text());
    // One "\r\n" anywhere in the text decides for that form, so the added line end matches those
    // already there.
    text += text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    if (!line.hasOutput || line.output == "-") {
        writeOut(text);
        return kSuccess;
    }
    // The line end was added to a copy of the text, not to made, so the finished text is loaded
    // into a second document and saved from there.
    Document finished;
    finished.loadText(text, root, "the new document");
    finished.save(line.output);
    return kSuccess;
}

// A key file holds the 16 bytes of the key, read as four little-endian words.
zqb_cipher *newCipher(const CommandLine &line) {
    uint32_t key[4] = {0, 0, 0, 0};
    if (line.hasKeyFile) {
        std::FILE *file = std::fopen(line.keyFile.c_str(), "rb");
        if (!file) throw UsageError("cannot open key file " + line.keyFile);
        // One byte more than a key needs: a longer file gives 17 and is refused like a short one.
        // With room for 16 bytes its tail would go unnoticed.
        unsigned char bytes[17];
        const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
        std::fclose(file);
        if (got != 16) throw UsageError("key file " + line.keyFile + " must hold exactly 16 bytes");
        // The bytes 01 02 03 04 become the word 0x04030201. Putting the words together by shifts
        // gives the same key on a machine of either byte order. Each byte is made a uint32_t
        // before it is shifted, because as an int a byte of 0x80 or more would not fit after a
        // shift by 24.
        for (int w = 0; w < 4; ++w)
            key[w] = uint32_t(bytes[4 * w]) | uint32_t(bytes[4 * w + 1]) << 8 | uint32_t(bytes[4 * w + 2]) << 16 |
                     uint32_t(bytes[4 * w + 3]) << 24;
    }
    // Without --key-file the library gets nullptr, not the array. The caller owns the cipher and
    // has to free it with zqb_cipher_free.
    zqb_cipher *cipher = zqb_cipher_new(line.hasKeyFile ? key : nullptr);
    if (!cipher) throw Failure(kRefused, "out of memory");
    return cipher;
}

// Both directions share the steps around the library call: make the cipher, copy the result, free
// the cipher, and only then turn a bad status into a Failure. Args must hold the text or token,
// which the lower bound of 1 in kCommands stands for.
int runCipher(const CommandLine &line, bool encrypt) {
    zqb_cipher *cipher = newCipher(line);
    const std::string &in = line.args[0];
    const char *out = nullptr;
    std::size_t length = 0;
    // The flag 1 asks for the form that may stand as an XML name, and --value turns it into 0.
    // Decrypting has no such choice, and its row does not accept --value.
    const zqb_status status = encrypt ? zqb_encrypt(cipher, in.data(), in.size(), line.valueForm ? 0 : 1, &out, &length)
                                      : zqb_decrypt(cipher, in.data(), in.size(), &out, &length);
    std::string result = status == ZQB_OK ? std::string(out, length) : std::string();
    // The result was copied above because out may point into memory of the cipher. Freeing it
    // before the status is looked at keeps the throws below from leaking it.
    zqb_cipher_free(cipher);
    if (status == ZQB_ERR_TOO_LONG) throw Failure(kRefused, std::string(encrypt ? "TEXT" : "TOKEN") + " is too long");
    if (status != ZQB_OK) throw Failure(kRefused, status == ZQB_ERR_MEMORY ? "out of memory" : "refused");
    writeOut(result + "\n");
    return kSuccess;
}

int runEncrypt(const CommandLine &line) { return runCipher(line, true); }
int runDecrypt(const CommandLine &line) { return runCipher(line, false); }

}  // namespace

// Behind its texts a row holds the option bits, the fewest and the most positional arguments, and
// two functions of which exactly one is set: the first runs the command whole, the second applies
// it as one edit. The bounds have to agree with the usage text: set takes FILE PATH [NAME] VALUE,
// hence 3 and 4. The functions here index args without a check of their own, so no lower bound may
// fall below 1.
const Command kCommands[] = {
    {"get", "[--all] [--json] [-0] [--allow-missing] FILE PATH [NAME]", "print a value, or a group's text",
     "Prints the value NAME of the group PATH selects: its attribute NAME or, where it has none, the text of\n"
     "its first child group NAME, entities decoded, any length. Without NAME, PATH's own end says what is read:\n"
     "PATH/@NAME the value NAME, PATH or PATH/text() the group's own text (the text behind its last child).\n"
     "  --all            every match of PATH's last step, one value a line (those without the value left out)\n"
     "  --json           the value as a JSON string (--all: an array); --allow-missing gives null ([])\n"
     "  -0, --null       each value followed by a NUL byte instead of a line end\n"
     "  --allow-missing  a group or value that is not there is no failure: nothing is printed, status 0\n",
     "zqb get settings.xml 'config/server[2]' port\n"
     "zqb get settings.xml \"config/user[@name='bob']/@role\"\n"
     "zqb get --all fonts.conf fontconfig/dir\n",
     kAll | kJson | kNull | kAllowMissing, 2, 3, runGet, nullptr},
    {"test", "FILE PATH [VALUE]", "status 0 when PATH exists (and its value is VALUE), else 1",
     "Prints nothing. Status 0 when the group PATH selects exists (PATH/@NAME: when it has the value NAME)\n"
     "and, with VALUE, when its value (PATH/@NAME) or own text (PATH, PATH/text()) is VALUE; 1 otherwise.\n",
     "zqb test settings.xml config/output/@format pdf && echo 'PDF output'\n",
     0, 2, 3, runTest, nullptr},
    {"ls", "[-R] [-d] [--json] [-0] FILE [PATH]", "list the groups inside PATH's group, with their attributes",
     "Prints one line for each group inside the group PATH selects (the root without PATH): the path that\n"
     "selects it, then its attributes as written in the file. The paths can be given to the other commands.\n"
     "  -R, --recursive  every group below, each after its parent\n"
     "  -d, --self       PATH's group itself\n"
     "  --json           an array of {\"path\", \"name\", \"line\", \"attributes\", \"children\"} objects\n"
     "  -0, --null       the paths only, each followed by a NUL byte\n",
     "zqb ls settings.xml\n"
     "zqb ls -R settings.xml config/output\n",
     kRecursive | kSelf | kJson | kNull, 1, 2, runLs, nullptr},
    {"list", "[--json] [-0] FILE PATH GROUP [NAME ...]", "one line for each GROUP inside PATH's group, with values",
     "Prints one line for every match of GROUP inside the group PATH selects, in order: its ordinal (the k of\n"
     "PATH/GROUP[k]), then the value of each NAME, tab-separated, empty where it has none. In the values a\n"
     "backslash is written \\\\, a tab \\t, a line end \\n and a carriage return \\r.\n"
     "  --json       an array of {\"index\", \"path\", \"values\"} objects (a missing value is null)\n"
     "  -0, --null   every field followed by a NUL byte, nothing escaped\n",
     "zqb list settings.xml config user name role\n",
     kJson | kNull, 3, kAny, runList, nullptr},
    {"cat", "FILE", "print the whole document",
     "Prints the document as the library holds it: every byte of the file.\n",
     "zqb cat settings.xml\n",
     0, 1, 1, runCat, nullptr},
    {"set", "[EDIT-OPTIONS] FILE PATH [NAME] VALUE", "write a value; a missing attribute is added",
     "Writes VALUE as the value NAME of the group PATH selects: its attribute NAME or, where it has none but\n"
     "has a child group NAME, that group's text; an attribute that is missing is added. Without NAME, PATH's\n"
     "end says what is written: PATH/@NAME the value NAME, PATH or PATH/text() the group's own text.\n"
     "Entities are encoded; any length. A value the same as the one there leaves the file as it is.\n",
     "zqb set settings.xml 'config/server[2]' port 9443\n"
     "zqb set --diff --dry-run settings.xml config/output/@format html\n",
     kEditing, 3, 4, nullptr, applySet},
    {"add", "[EDIT-OPTIONS] [--text T] FILE PATH GROUP [NAME=VALUE ...]", "append a group inside PATH's group",
     "Appends the group GROUP as the last child of the group PATH selects, on a line of its own, with the\n"
     "given attributes and, with --text T, the text T.\n",
     "zqb add settings.xml config user name=cy role=viewer\n"
     "zqb add --text /srv/reports settings.xml config/output folder\n",
     kEditing | kText, 3, kAny, nullptr, applyAdd},
    {"rm", "[EDIT-OPTIONS] [--allow-missing] FILE PATH [NAME]", "delete PATH's group, or its attribute NAME",
     "Without NAME (and PATH not ending in @NAME) deletes the group PATH selects: with its line where it\n"
     "stands alone on it, and the comment lines directly above it; in mixed content its own bytes only. With\n"
     "NAME (or PATH/@NAME) deletes that attribute of the group. The root cannot be deleted.\n"
     "--allow-missing: a group or attribute that is not there is no failure.\n",
     "zqb rm settings.xml \"config/user[@name='bob']\"\n"
     "zqb rm settings.xml config/server/@timeout\n",
     kEditing | kAllowMissing, 2, 3, nullptr, applyRm},
    {"comment", "[EDIT-OPTIONS] FILE PATH TEXT", "write a comment line above PATH's group",
     "Writes TEXT as a comment line above the line of the group PATH selects, indented like it. TEXT cannot\n"
     "hold '--' or end with '-'.\n",
     "zqb comment settings.xml config/output 'reports go here'\n",
     kEditing, 3, 3, nullptr, applyComment},
    {"rm-comment", "[EDIT-OPTIONS] FILE PATH", "delete the comment lines above PATH's group",
     "Deletes the comment lines directly above the group PATH selects.\n"
     "There is no command that turns a comment back into markup: the library does not read comments.\n",
     "zqb rm-comment settings.xml config/output\n",
     kEditing, 2, 2, nullptr, applyRmComment},
    {"edit", "[EDIT-OPTIONS] (-e EDIT | -f SCRIPT)... FILE...", "several edits in one load and one save, all or none",
     "Applies the edits of every -e EDIT and -f SCRIPT (\"-\": standard input), in order, to each FILE: one\n"
     "load and one save a file. An edit is an editing command's words without FILE (set PATH NAME VALUE,\n"
     "add ..., rm ..., comment ..., rm-comment ...), quoted as in a POSIX shell, except that from an unquoted\n"
     "'[' to the next ']' every byte is kept as it is (rm config/user[@name='bob']); a script holds one edit\n"
     "a line, '#' begins a comment. Each edit sees what the ones before it did. When one fails the file is\n"
     "left as it was and the message names the edit; each FILE is edited on its own, the status is the\n"
     "worst of them. Each edit finds its group anew from the root; a step ending in [k] stops at the k-th.\n",
     "zqb edit -e 'set config/server port 9443' -e \"rm config/user[@name='bob']\" settings.xml\n"
     "zqb edit --check -f site.zqb /etc/app/*.xml\n",
     kEditing | kEdits, 1, kAny, runEdit, nullptr},
    {"new", "[-o OUT] ROOT", "print a new document with an empty root",
     "Prints a new document: the declaration, a header comment line with the version and the time, and an\n"
     "empty root ROOT. With -o OUT it goes to OUT.\n",
     "zqb new -o settings.xml config\n",
     kOutput, 1, 1, runNew, nullptr},
    {"encrypt", "[--key-file F] [--value] TEXT", "print TEXT's token",
     "Prints the token of TEXT. It may stand as an XML name: a '_' is put in front where needed; --value\n"
     "leaves it out. --key-file F takes the 16 bytes of F as the key (four little-endian words).\n",
     "zqb encrypt 's3cret pass'\n"
     "zqb set settings.xml config/db password \"$(zqb encrypt --value \"$secret\")\"\n",
     kKeyFile | kValueForm, 1, 1, runEncrypt, nullptr},
    {"decrypt", "[--key-file F] TOKEN", "print the text of TOKEN",
     "Prints the text of TOKEN, up to its first zero byte. A token from another key or a changed one gives\n"
     "meaningless bytes: tokens carry no check value. --key-file F takes the 16 bytes of F as the key.\n",
     "zqb decrypt \"$(zqb get settings.xml config/db password)\"\n",
     kKeyFile, 1, 1, runDecrypt, nullptr},
};

// Taken from the table itself, so a new row is counted without a change here.
const std::size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

// The name must match exactly, with no short forms. An unknown name gives nullptr, which the
// caller has to check for.
const Command *findCommand(const std::string &name) {
    for (const Command &command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// The first argument is the file and the rest are the words of the edit, the form a script uses:
// "set settings.xml config/server port 9443" edits settings.xml with config/server, port and 9443.
// Args must not be empty, or begin() + 1 would pass the end. The edit also gets line, which
// carries options such as --text and --allow-missing. It keeps a pointer to command, so command
// has to outlive the call, as the rows of kCommands do.
int runSingleEdit(const Command &command, const CommandLine &line) {
    Edit edit{&command, std::vector<std::string>(line.args.begin() + 1, line.args.end()), line, command.name};
    return editFiles(command.name, line, {line.args[0]}, {edit});
}

}  // namespace zqbtool
