#pragma once

// Helpers of the Ostrande tests. The small dumps themselves are shared with the
// application's tests (tests/support/CatalogDumps.h).

#include "CatalogDumps.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace OstrandeTest {

using KestrovaTest::defaultDumps;
using KestrovaTest::Dumps;
using KestrovaTest::writeDumps;

// Row count of a table in a catalog file (opened read-only); -1 when the query fails.
std::int64_t rowCount(const std::filesystem::path &catalog, const std::string &table);

// What SQLite's checks find wrong in a catalog file: the full-text table's own check, also against what it is
// checked with ("integrity-check" with rank 1), and PRAGMA integrity_check of the whole file or, when `table`
// is given, of that table alone (which from SQLite 3.44 on checks a full-text table too). Empty when all
// pass. The file is opened for writing, as the full-text check is an INSERT.
std::vector<std::string> integrityProblems(const std::filesystem::path &catalog, const std::string &table = {});

} // namespace OstrandeTest
