#pragma once

#include <string>

namespace BenchSupport {
struct ResultTable;
}

// The search suite of bench_tasks: one size in the calling (child) process, and the summary.
// With `keepDir`, the generated files are kept in keepDir/<size>.
int runTaskSearchSize(int size, const std::string &resultsPath, const std::string &keepDir,
                      int argc, char **argv);
void printTaskSearchSummary(const BenchSupport::ResultTable &results);
