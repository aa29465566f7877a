// The deterministic documents the benchmarks load: the same size always gives
// the same bytes. Each can also be made in the form the library writes it back
// (empty tags expanded), optionally with one group's id changed, so a saved
// copy can be compared with it byte for byte.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

struct DocumentForm {
    bool expanded = false;  // "<a x=\"1\"/>" written as "<a x=\"1\"></a>"
    int editedGroup = -1;   // this group's id value replaced by editedId
    std::string editedId;
};

// A configuration under the root "config": commented groups with attributes,
// element texts and an empty tag each, about `bytes` bytes as written (the
// group count is fixed by that size, whatever the form). groups receives the
// number of groups; group i has the id i.
std::string configDocument(std::size_t bytes, int &groups, const DocumentForm &form = {});

// A document under the root "config" made mostly of empty tags, about `bytes`
// bytes as written.
std::string emptyTagDocument(std::size_t bytes, bool expanded = false);

}  // namespace bench
