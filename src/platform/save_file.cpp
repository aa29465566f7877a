// What a save does the same way on every system.
#include "platform/save_file.h"

namespace zqb {

SaveFile::~SaveFile() { discard(); }

bool SaveFile::fail(int error) {
    error_ = error;
    discard();
    return false;
}

}  // namespace zqb
