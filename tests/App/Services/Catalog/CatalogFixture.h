#pragma once

#include <Ostrande/CatalogDatabaseFile.h>

#include <QString>

#include <filesystem>
#include <string>

namespace KestrovaTest {

// Writes a small catalog file in the catalog's format (tables, the full-text
// table unless withFTS is false, the given user version) holding the rows of
// `sql` (INSERT statements), then the full-text index: the builder's own from
// the version that drops apostrophes on, else the index of a version-2 file
// (names as they are). Returns its path.
std::filesystem::path makeCatalogFile(const std::filesystem::path &folder, const std::string &sql, bool withFTS = true,
    int userVersion = Ostrande::CatalogDatabaseFile::userVersion);

// The rows most catalog tests use: a theme tree with a cycle-free forest,
// sets over several years, two inventory versions of one set.
extern const char *const kSmallCatalogRows;

} // namespace KestrovaTest
