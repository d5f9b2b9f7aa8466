#include "CatalogFixture.h"

#include <sqlite3.h>

#include <stdexcept>

namespace KestrovaTest {

namespace {

// The full-text index of a file of version 2, which no build makes any longer: over the content of sets,
// names indexed as they are.
const char *const kVersion2FTS = R"(
CREATE VIRTUAL TABLE sets_fts USING fts5(set_num, name, content='sets', content_rowid='rowid', tokenize='unicode61 remove_diacritics 2');
INSERT INTO sets_fts(rowid, set_num, name) SELECT rowid, set_num, name FROM sets;
)";

// Runs one or more statements with sqlite3_exec and throws std::runtime_error carrying SQLite's
// message. SQLite allocates that message for the caller, so it is freed before the throw.
void exec(sqlite3 *db, const std::string &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("fixture SQL failed: " + text);
    }
}

} // namespace

// Theme 8 points at parent 999, which has no row, and theme 5 has no sets. Set 60246-1 has
// inventories at versions 1 and 2. The part image paths mix a bare file name, a full URL, a
// relative path and NULL.
const char *const kSmallCatalogRows = R"(
INSERT INTO themes VALUES (1, 'Technic', NULL), (2, 'city', NULL), (3, 'Police', 2), (4, 'Fire', 2),
  (5, 'Empty Root', NULL), (6, 'Star Wars', NULL), (7, 'Ultimate Collector Series', 6), (8, 'Orphan', 999),
  (9, 'Castle', NULL), (10, 'Lion Knights', 9);
INSERT INTO colors VALUES (0, 'Black', '05131D', 0), (47, 'Trans-Clear', 'FCFCFC', 1);
INSERT INTO part_categories VALUES (11, 'Bricks');
INSERT INTO parts VALUES ('3001', 'Brick 2 x 4', 11, 'Plastic'), ('3003', 'Brick 2 x 2', 11, 'Plastic');
INSERT INTO sets VALUES
  ('42115-1', 'Lamborghini Sián FKP 37', 2020, 1, 3696, 'https://cdn.example/media/sets/42115-1.jpg'),
  ('60246-1', 'Police Station', 2020, 3, 743, NULL),
  ('60215-1', 'Fire Station', 2019, 4, 509, NULL),
  ('75192-1', 'Millennium Falcon', 2017, 7, 7541, NULL),
  ('75257-1', 'Millennium Falcon', 2019, 6, 1351, NULL),
  ('6080-1', 'King''s Castle', 1984, 9, 410, NULL),
  ('10305-1', 'Lion Knights'' Castle', 2022, 10, 4514, NULL),
  ('421-1', 'Castle Set', 1970, 9, 100, NULL),
  ('606-1', 'Race Car', 1985, 1, 90, NULL),
  ('8880-1', 'Super Car', 1994, 1, 1343, NULL),
  ('21309-1', 'NASA Apollo Saturn V', 2017, 6, 1969, NULL);
INSERT INTO inventories VALUES (100, 1, '60246-1'), (101, 2, '60246-1'), (102, 1, '75192-1');
INSERT INTO inventory_parts VALUES
  (100, '3001', 0, 10, 0, NULL),
  (101, '3003', 0, 4, 0, '3003.jpg'),
  (101, '3001', 47, 2, 1, 'https://other.example/3001.png'),
  (101, '3001', 0, 6, 0, NULL),
  (102, '3001', 0, 1, 0, 'elements/300126.jpg');
)";

std::filesystem::path makeCatalogFile(
    const std::filesystem::path &folder, const std::string &sql, bool withFTS, int userVersion)
{
    const std::filesystem::path path = folder / "rebrickable.sqlite";
    // Removing first makes every call start from an empty file, so the table script never meets
    // tables left by an earlier call in the same folder.
    std::filesystem::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create the fixture catalog");
    // Rows go in before the full-text step, so the version-2 script's INSERT ... SELECT copies
    // sets that are already there.
    try {
        exec(db, Ostrande::CatalogDatabaseFile::tableScript());
        exec(db, sql);
        exec(db, Ostrande::CatalogDatabaseFile::indexScript());
        // A file at or above apostrophesDroppedSince gets the builder's own script. A lower
        // version, such as 2, gets the older index over the content of sets.
        if (withFTS)
            exec(db,
                userVersion >= Ostrande::CatalogDatabaseFile::apostrophesDroppedSince
                    ? Ostrande::CatalogDatabaseFile::fullTextScript()
                    : std::string(kVersion2FTS));
        // The version is written last, so a file whose earlier script failed is left at SQLite's
        // default user version.
        exec(db, "PRAGMA user_version = " + std::to_string(userVersion));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    return path;
}

} // namespace KestrovaTest
