#include "file_edits.h"

#include <cstdio>

#include "backup.h"
#include "document.h"
#include "edits.h"
#include "interruption.h"
#include "unified_diff.h"

namespace zqbtool {
namespace {

bool toStandardOutput(const CommandLine &line, const std::string &file) {
    return line.hasOutput ? line.output == "-" : file == "-";
}

// After the edits: writes, shows or checks what they did. The status.
// With a header the new text goes out under a line naming the file (the
// first of several, or a later one).
enum class Header { kNone, kFirst, kLater };

int finish(Document &doc, const CommandLine &line, const std::string &file, Header header) {
    const bool changed = doc.changed();
    const std::string target = line.hasOutput ? line.output : file;
    const std::string_view text = doc.text();
    const std::string diff =
        line.diff ? unifiedDiff(doc.original(), text, file, target) : std::string();
    if (line.check) {
        writeOut(diff);
        return changed ? kNotFound : kSuccess;
    }
    if (line.dryRun) {
        // Several new texts one after the other are told apart as head(1) does.
        if (!line.diff && header != Header::kNone)
            writeOut((header == Header::kLater ? "\n==> " : "==> ") + file + " <==\n");
        writeOut(line.diff ? std::string_view(diff) : text);
        return kSuccess;
    }
    if (toStandardOutput(line, file)) {
        writeOut(text);
        return kSuccess;
    }
    // Nothing changed: the file, its times and its inode stay as they were.
    if (changed || !sameFile(file, target)) {
        const InterruptionsDeferred deferred;
        if (line.backup && fileExists(target)) keepBackup(target, target + line.backupSuffix);
        doc.save(target);
    }
    writeOut(diff);
    return kSuccess;
}

int editOneFile(const CommandLine &line, const std::string &file, const std::vector<Edit> &edits, bool named,
                Header header) {
    Document doc;
    doc.load(file, "");
    for (const Edit &edit : edits) {
        try {
            edit.command->apply(doc, edit.args, edit.line);
        } catch (const Failure &f) {
            if (!named) throw;
            throw Failure(f.status, edit.shown + ": " + f.what());
        }
    }
    return finish(doc, line, file, header);
}

}  // namespace

Edit editFromWords(const std::vector<std::string> &words, const std::string &shown) {
    const Command *command = words.empty() ? nullptr : findCommand(words[0]);
    if (!command || !command->apply)
        throw UsageError(shown + ": " + (words.empty() ? std::string("no command") : words[0]) +
                         " is no editing command (set, add, rm, comment, rm-comment)");
    Edit edit{command, {}, {}, shown};
    try {
        edit.line = parseCommandLine(std::vector<std::string>(words.begin() + 1, words.end()),
                                     command->options & ~kEditOnlyOptions);
    } catch (const UsageError &e) {
        throw UsageError(shown + ": " + e.what());
    }
    edit.args = edit.line.args;
    // The usage counts FILE, which an edit leaves out.
    // The command's own form, as an edit writes it: without the options an
    // edit has no place for and without FILE.
    std::string form = command->arguments;
    for (const std::string cut : {"[EDIT-OPTIONS] ", "FILE "})
        if (form.find(cut) != std::string::npos) form.erase(form.find(cut), cut.size());
    form = " (" + words[0] + " " + form + ")";
    if (edit.args.size() + 1 < command->minArgs) throw UsageError(shown + ": missing arguments" + form);
    if (edit.args.size() + 1 > command->maxArgs) throw UsageError(shown + ": too many arguments" + form);
    if (edit.line.help) throw UsageError(shown + ": --help has no place in an edit");
    try {
        checkEditPath(edit.args);
    } catch (const UsageError &e) {
        throw UsageError(shown + ": " + e.what());
    }
    return edit;
}

int editFiles(const std::string &commandName, const CommandLine &line, const std::vector<std::string> &files,
              const std::vector<Edit> &edits) {
    // Usage first, before any file is read.
    if (line.hasOutput && files.size() > 1) throw UsageError("-o OUT takes one FILE");
    std::size_t fromInput = 0;
    for (const std::string &file : files) {
        fromInput += file == "-";
        if (line.diff && !line.dryRun && !line.check && toStandardOutput(line, file))
            throw UsageError("the document goes to standard output: --diff needs --dry-run or --check there");
    }
    if (fromInput > 1) throw UsageError("standard input ('-') can be read once");

    int worst = kSuccess;
    for (const std::string &file : files) {
        int status;
        try {
            const Header header =
                files.size() < 2 ? Header::kNone : &file == &files.front() ? Header::kFirst : Header::kLater;
            status = editOneFile(line, file, edits, commandName == "edit", header);
        } catch (const UsageError &) {
            throw;
        } catch (const Failure &f) {
            std::fputs(("zqb: " + commandName + ": " + f.what() + "\n").c_str(), stderr);
            status = f.status;
        }
        if (status > worst) worst = status;
    }
    return worst;
}

}  // namespace zqbtool
