#pragma once

#include <string>

namespace BenchSupport {
struct ResultTable;
}

// The search suite of bench_customers: one size in the calling (child) process, and the summary.
// With `keepDir`, the generated files are kept in keepDir/<size>.
int runCustomerSearchSize(int size, const std::string &resultsPath, const std::string &keepDir,
                          int argc, char **argv);
void printCustomerSearchSummary(const BenchSupport::ResultTable &results);
