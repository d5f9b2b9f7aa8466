#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace KestrovaTest {

// Writes a small catalog file in the catalog's format (tables, the full-text
// table unless withFTS is false, user version 2) holding the rows of `sql`
// (INSERT statements), then the full-text index. Returns its path.
std::filesystem::path makeCatalogFile(
    const std::filesystem::path &folder, const std::string &sql, bool withFTS = true, int userVersion = 2);

// The rows most catalog tests use: a theme tree with a cycle-free forest,
// sets over several years, two inventory versions of one set.
extern const char *const kSmallCatalogRows;

} // namespace KestrovaTest
