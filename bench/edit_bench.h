// Editing workloads of the benchmark program: building a document group by
// group, and changing values all through a large loaded document.
#pragma once

namespace bench {

void runEditBenchmarks();

}  // namespace bench
