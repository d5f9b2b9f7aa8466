#pragma once

#include <Ostrande/CatalogDatabaseFile.h>

#include <QString>

#include <filesystem>
#include <string>

namespace KestrovaTest {

// Writes a small catalog file as the builder makes it (its own table, index
// and full-text scripts: CatalogDatabaseFile) holding the rows of `sql` (INSERT
// statements), with the given user version. The full-text table (unless
// withFTS is false) is the builder's contentless one from the version that
// drops apostrophes on, else that of a version-2 file (over the content of
// sets, names as they are). Returns its path.
std::filesystem::path makeCatalogFile(const std::filesystem::path &folder, const std::string &sql, bool withFTS = true,
    int userVersion = Ostrande::CatalogDatabaseFile::userVersion);

// The rows most catalog tests use: a theme tree with a cycle-free forest,
// sets over several years, two inventory versions of one set.
extern const char *const kSmallCatalogRows;

} // namespace KestrovaTest
