#pragma once

// Helpers of the Ostrande tests. The small dumps themselves are shared with the
// application's tests (tests/support/CatalogDumps.h).

#include "CatalogDumps.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace OstrandeTest {

using KestrovaTest::defaultDumps;
using KestrovaTest::Dumps;
using KestrovaTest::writeDumps;

// Row count of a table in a catalog file (opened read-only); -1 when the query fails.
std::int64_t rowCount(const std::filesystem::path &catalog, const std::string &table);

} // namespace OstrandeTest
