#pragma once

// Small catalogue dumps for the builder and reader tests: the twelve CSV files,
// each with its real header, CR LF line ends and lines modelled on the real dumps.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace OstrandeTest {

// Table name to the file's data lines (without the header), each ending in CR LF.
using Dumps = std::map<std::string, std::string>;

// The default lines of every table.
Dumps defaultDumps();

// Writes <table>.csv for every table of `dumps` (header line + data lines) into `folder`.
void writeDumps(const std::filesystem::path &folder, const Dumps &dumps);

// Row count of a table in a catalog file (opened read-only); -1 when the query fails.
std::int64_t rowCount(const std::filesystem::path &catalog, const std::string &table);

} // namespace OstrandeTest
