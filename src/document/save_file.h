// Where a save puts the text: a new temporary file beside the target, which
// takes the target's place only once all of it is on the disk, so the target
// holds either its old text or the new one, never a piece of either. A target
// that is not a regular file (a device, a pipe) cannot be replaced and is
// written directly.
#pragma once

#include <cstdio>
#include <string>

namespace zqb {

class SaveFile {
public:
    SaveFile() = default;
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;
    // A save that did not get as far as commit() leaves no temporary file.
    ~SaveFile();

    // Opens the file the text is written to. A symbolic link is followed to
    // the file it leads to, which is the one replaced. False when no file can
    // be opened: the target is a folder, a read-only file, or its folder
    // takes no new file.
    bool open(const std::string &target);

    std::FILE *stream() const { return file_; }

    // Puts the written text in place: flushed, synced and given the target's
    // permission bits, then renamed over the target and the folder synced.
    // False when a step fails; the temporary file is gone then and the
    // target as it was.
    bool commit();

private:
    void discard();

    std::FILE *file_ = nullptr;
    std::string target_;     // the file replaced: the target, its links followed
    std::string temporary_;  // empty when the target is written directly
    std::string folder_;     // the target's folder, synced after the rename
    unsigned mode_ = 0;      // the permission bits the text's file gets
};

}  // namespace zqb
