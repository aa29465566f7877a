// The commands that read a document and print what it holds.
#pragma once

#include "command_line.h"

namespace zqbtool {

int runGet(const CommandLine &line);
int runTest(const CommandLine &line);
int runList(const CommandLine &line);
int runLs(const CommandLine &line);
int runCat(const CommandLine &line);

}  // namespace zqbtool
