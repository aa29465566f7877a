#include "commands.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document_io.h"
#include "failure.h"
#include "group_path.h"
#include "zqbdll.h"

namespace zqbtool {
namespace {

constexpr std::size_t kAny = static_cast<std::size_t>(-1);

void check(zqb_flag done) {
    if (!done) throw Refusal(ZQB_getLastError());
}

// A document loaded from args[0] with the group of PATH args[1] current.
struct Selection {
    DocumentFiles files;
    std::vector<PathStep> steps;

    explicit Selection(const CommandLine &line) : steps(parsePath(line.args[1])) {
        check(files.load(line.args[0], steps.front().name));
        selectPath(steps);
    }

    const char *groupName() const { return steps.back().name.c_str(); }
    // The level at which groups inside the current one are selected.
    int32_t innerLevel() const { return static_cast<int32_t>(steps.size()); }
};

// An edited document goes to -o OUT, or back to FILE ("-": standard output).
int saveEdit(Selection &selection, const CommandLine &line) {
    selection.files.save(line.hasOutput ? line.output : line.args[0]);
    return 0;
}

std::string valueOf(const char *name) {
    char value[256];
    check(ZQB_getAttribute(name, value));
    return value;
}

int runGet(const CommandLine &line) {
    Selection selection(line);
    writeOut(valueOf(line.args[2].c_str()) + "\n");
    return 0;
}

int runSet(const CommandLine &line) {
    Selection selection(line);
    check(ZQB_newAttPutVal(line.args[2].c_str(), line.args[3].c_str()));
    return saveEdit(selection, line);
}

int runAdd(const CommandLine &line) {
    std::vector<std::pair<std::string, std::string>> attributes;
    for (std::size_t i = 3; i < line.args.size(); ++i) {
        const std::string &pair = line.args[i];
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) throw UsageError("NAME=VALUE expected, not " + pair);
        attributes.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    Selection selection(line);
    // The new group is appended and selected; its text stays empty.
    check(ZQB_newGrpPutVal(line.args[2].c_str(), ""));
    for (const auto &attribute : attributes)
        check(ZQB_newAttPutVal(attribute.first.c_str(), attribute.second.c_str()));
    return saveEdit(selection, line);
}

int runRm(const CommandLine &line) {
    Selection selection(line);
    check(line.args.size() == 3 ? ZQB_delAttribute(line.args[2].c_str()) : ZQB_delGroup(selection.groupName()));
    return saveEdit(selection, line);
}

int runComment(const CommandLine &line) {
    Selection selection(line);
    check(ZQB_newComment(line.args[2].c_str()));
    return saveEdit(selection, line);
}

int runUncomment(const CommandLine &line) {
    Selection selection(line);
    check(ZQB_delComment(selection.groupName()));
    return saveEdit(selection, line);
}

int runList(const CommandLine &line) {
    Selection selection(line);
    const char *group = line.args[2].c_str();
    const int32_t level = selection.innerLevel();
    std::string out;
    int ordinal = 0;
    for (zqb_flag found = ZQB_getFrstGroup(group, level); found; found = ZQB_getNextGroup(group, level)) {
        out += std::to_string(++ordinal);
        for (std::size_t i = 3; i < line.args.size(); ++i) {
            char value[256];
            out += '\t';
            if (ZQB_getAttribute(line.args[i].c_str(), value)) out += value;
        }
        out += '\n';
    }
    writeOut(out);
    return 0;
}

int runCat(const CommandLine &line) {
    DocumentFiles files;
    // No root name is given: a load whose root is not found still holds the
    // text, and only a file that cannot be read leaves none.
    const zqb_flag loaded = files.load(line.args[0], "");
    const std::string loadMessage = ZQB_getLastError();
    const char *text = ZQB_getStream();
    if (!text) throw Refusal(loaded ? ZQB_getLastError() : loadMessage);
    const unsigned char *count = reinterpret_cast<const unsigned char *>(text) - 4;
    const uint32_t length = uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 |
                            uint32_t(count[3]) << 24;
    writeOut(std::string(text, length));
    return 0;
}

int runNew(const CommandLine &line) {
    DocumentFiles files;
    check(ZQB_newFile(line.args[0].c_str()));
    files.save(line.hasOutput ? line.output : "-");
    return 0;
}

// A key file holds the 16 bytes of the key, read as four little-endian words.
void loadKey(const CommandLine &line) {
    if (!line.hasKeyFile) return;
    std::FILE *file = std::fopen(line.keyFile.c_str(), "rb");
    if (!file) throw UsageError("cannot open key file " + line.keyFile);
    unsigned char bytes[17];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != 16) throw UsageError("key file " + line.keyFile + " must hold exactly 16 bytes");
    uint32_t key[4];
    for (int w = 0; w < 4; ++w)
        key[w] = uint32_t(bytes[4 * w]) | uint32_t(bytes[4 * w + 1]) << 8 | uint32_t(bytes[4 * w + 2]) << 16 |
                 uint32_t(bytes[4 * w + 3]) << 24;
    XMLteaCryptKey(key);
}

int runEncrypt(const CommandLine &line) {
    loadKey(line);
    const char *text = line.args[0].c_str();
    writeOut(std::string(line.valueForm ? XMLteaEncryptValu(text) : XMLteaEncrypt(text)) + "\n");
    return 0;
}

int runDecrypt(const CommandLine &line) {
    loadKey(line);
    // The text ends at the first zero byte of the decrypted block.
    writeOut(std::string(XMLteaDecrypt(line.args[0].c_str())) + "\n");
    return 0;
}

}  // namespace

const Command kCommands[] = {
    {"get", "FILE PATH NAME", "print an attribute of PATH's group, or the text of its child group NAME",
     "Prints the value of the attribute NAME of the group PATH selects or, when it has none, the text of its\n"
     "child group NAME (at most 255 bytes, entities decoded).\n",
     0, 3, 3, runGet},
    {"set", "[-o OUT] FILE PATH NAME VALUE", "write it; a missing attribute is added",
     "Writes VALUE as the attribute NAME of PATH's group, or as the text of its child group NAME; an attribute\n"
     "that is missing is added. Entities are encoded; at most 255 bytes once encoded.\n",
     kOutput, 4, 4, runSet},
    {"add", "[-o OUT] FILE PATH GROUP [NAME=VALUE ...]", "append a group with these attributes inside PATH's group",
     "Appends an empty group GROUP as the last child of PATH's group, on a line of its own, with the given\n"
     "attributes.\n",
     kOutput, 3, kAny, runAdd},
    {"rm", "[-o OUT] FILE PATH [NAME]", "delete PATH's group, or its attribute NAME",
     "Without NAME deletes the group PATH selects, with its line and the comment lines above it; with NAME\n"
     "deletes that attribute of the group.\n",
     kOutput, 2, 3, runRm},
    {"comment", "[-o OUT] FILE PATH TEXT", "write a comment line above PATH's group",
     "Writes TEXT as a comment line above the line of the group PATH selects, indented like it.\n", kOutput, 3, 3,
     runComment},
    {"uncomment", "[-o OUT] FILE PATH", "delete the comment lines above PATH's group",
     "Deletes the comment lines (and blank lines) between the group PATH selects and the tag before it.\n",
     kOutput, 2, 2, runUncomment},
    {"list", "FILE PATH GROUP [NAME ...]", "one line per GROUP inside PATH's group: its ordinal, then the NAMEs",
     "Prints one line for every match of GROUP inside the group PATH selects (at any depth), in order: its\n"
     "ordinal (the k of PATH/GROUP[k]), then the value of each NAME, tab-separated (empty where missing).\n",
     0, 3, kAny, runList},
    {"cat", "FILE", "print the text behind the first comment",
     "Prints the document as the library hands it back: the text behind its first comment (or behind the\n"
     "declaration when there is no comment), empty tags written as a start and an end tag.\n",
     0, 1, 1, runCat},
    {"new", "[-o OUT] ROOT", "print a new document with an empty root",
     "Prints a new document: the declaration, a header comment line with the version and the time, and an\n"
     "empty root ROOT. With -o OUT it goes to OUT.\n",
     kOutput, 1, 1, runNew},
    {"encrypt", "[--key-file F] [--value] TEXT", "print TEXT's token",
     "Prints the token of TEXT (up to 188 bytes go both ways). It may stand as an XML name: a '_' is put in\n"
     "front where needed; --value leaves it out. --key-file F takes the 16 bytes of F as the key.\n",
     kKeyFile | kValueForm, 1, 1, runEncrypt},
    {"decrypt", "[--key-file F] TOKEN", "print the text of TOKEN",
     "Prints the text of TOKEN, up to its first zero byte. A token from another key or a changed one gives\n"
     "meaningless bytes: tokens carry no check value. --key-file F takes the 16 bytes of F as the key.\n",
     kKeyFile, 1, 1, runDecrypt},
};

const std::size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

const Command *findCommand(const std::string &name) {
    for (const Command &command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

}  // namespace zqbtool
