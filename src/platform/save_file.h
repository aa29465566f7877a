// Where a save puts the text: a new file beside the target, which takes the
// target's place only once all of it is on the disk, so the target holds
// either its old text or the new one, never a piece of either. The new file
// keeps what makes the target the same file to its users: owner, group,
// permission bits, ACL and other extended attributes (on Windows what
// ReplaceFileA keeps). A target that is not a regular file (a device, a
// pipe) cannot be replaced and is written directly; one that cannot be
// renamed over (a file mounted on its own) is overwritten from the synced
// new file.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // the file it leads to, which is the one replaced; a link that leads
    // nowhere is refused. False when no file can be opened: the target is a
    // folder, a read-only file, or its folder takes no new file.
    bool open(const std::string &target);

    // Appends bytes to the text. False when they cannot all be written; the
    // save is over then, with the target as it was.
    bool write(const char *bytes, std::size_t size);

    // Puts the written text in place: given the target's identity, synced,
    // then renamed over the target and the folder synced. False when a step
    // fails; the temporary file is gone then and the target as it was.
    bool commit();

    // The errno value of the step that failed (on Windows the nearest one to
    // the system's error), 0 while none has.
    int error() const { return error_; }

private:
    bool fail(int error);
    void discard();
#ifndef _WIN32
    bool keepIdentity(int fd);
    bool giveName(int fd);
    bool writeInPlace();
#endif

    std::intptr_t file_ = -1;  // the open file: a descriptor, a HANDLE on Windows; -1 for none
    std::string target_;       // the file replaced: the target, its links followed
    std::string temporary_;    // the new file's name, while it has one
    bool direct_ = false;      // the target itself is written
    bool replacing_ = false;   // the target exists and is replaced
    int error_ = 0;
#ifndef _WIN32
    std::string folder_;     // the target's folder, synced after the rename
    std::string stem_;       // the start of the new file's hidden name
    bool unnamed_ = false;   // the new file has no name until just before the rename
    unsigned mode_ = 0;      // the permission bits the new file gets
    unsigned owner_ = 0;     // the replaced file's owner and group
    unsigned group_ = 0;
#endif
};

}  // namespace zqb
