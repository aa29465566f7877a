// The benchmark program: each workload family lives in its own source file
// and is run from main. Figures go to standard output.
#pragma once

#include <functional>
#include <string>

namespace bench {

// A folder for the generated files, removed when the program ends.
const std::string &workDir();

// Seconds one run of body takes, the best of runs.
double bestSeconds(int runs, const std::function<void()> &body);

// Seconds a plain read of the file into memory takes, the best of runs.
double plainReadSeconds(const std::string &path, int runs);

// Writes bytes to a file in workDir() and returns its path.
std::string writeFile(const std::string &name, const std::string &bytes);

// Table output: a heading, then one row per figure.
void printHeading(const std::string &title);
void printRow(const std::string &workload, double megabytes, double seconds);
void printRowAgainstFloor(const std::string &workload, double megabytes, double seconds, double floorSeconds);
void printNote(const std::string &workload, const std::string &note);

// Workload families.
void runLoadBenchmarks();

}  // namespace bench
