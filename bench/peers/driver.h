// One driver program per library: each runs one workload in its own process,
// so the runner can read the process's peak resident size. A driver defines
// the workload functions below; driver_main.cpp times them and prints the
// outcome on one line for the runner.
#pragma once

#include <string>

namespace peer {

struct Outcome {
    enum Kind { Done, Unsupported, Failed } kind = Done;
    std::string message;   // why it failed
    long count = 0;        // W3: ids read; W6: texts that came back intact
    long long sum = 0;     // W3: the sum of the ids read
};

inline Outcome unsupported() { return {Outcome::Unsupported, "", 0, 0}; }
inline Outcome failed(std::string why) { return {Outcome::Failed, std::move(why), 0, 0}; }

// The workloads. Documents have the root "config"; the items are its
// children called "group" with an "id" attribute.
Outcome loadSave(const char *in, const char *out);                                  // W1, W5
Outcome editMiddle(const char *in, const char *out, int middle, const char *newId);  // W2
Outcome readIds(const char *in);                                                     // W3
Outcome build(int items, const char *out);                                           // W4: items "item" with a value each
Outcome crypt(int texts, int length);                                                // W6

// The value of item i in W4, and text i of W6 (length bytes).
void itemValue(int i, char *out, std::size_t size);
void cryptText(int i, int length, char *out);

}  // namespace peer
