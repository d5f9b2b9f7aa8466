/*
 * Opens a catalog file with SQLite on each call and turns two questions into plain values the
 * tests can compare. The first is a table's row count, with -1 standing for a failed open or
 * query. The second is the list of messages from SQLite's own consistency checks, which is empty
 * when every check passes. Neither function keeps its connection after it returns.
 */
#include "DumpFixture.h"

#include "Ostrande/SQLiteConnection.h"

namespace OstrandeTest {

std::int64_t rowCount(const std::filesystem::path &catalog, const std::string &table)
{
    auto db = Ostrande::SQLiteConnection::open(catalog.string(), Ostrande::SQLiteConnection::OpenMode::readOnly);
    if (!db)
        return -1;
    auto count = (*db)->queryOne<std::int64_t>(
        "SELECT COUNT(*) FROM " + table, nullptr, [](const Ostrande::SQLiteStatement &s) { return s.int64(0); });
    // A failed query and a query that yields no row both give -1. An empty table gives 0, because
    // the inner optional then holds a value.
    return count && *count ? **count : -1;
}

std::vector<std::string> integrityProblems(const std::filesystem::path &catalog, const std::string &table)
{
    auto db = Ostrande::SQLiteConnection::open(catalog.string(), Ostrande::SQLiteConnection::OpenMode::readWrite);
    if (!db)
        return { db.error().description() };
    std::vector<std::string> problems;
    // Both statements always run and each failure is recorded without stopping the loop. They
    // always name sets_fts, whatever `table` is.
    for (const char *check : { "INSERT INTO sets_fts(sets_fts) VALUES('integrity-check')",
             "INSERT INTO sets_fts(sets_fts, rank) VALUES('integrity-check', 1)" })
        if (auto checked = (*db)->execute(check); !checked)
            problems.push_back(std::string(check) + ": " + checked.error().description());
    const std::string pragma = table.empty() ? "PRAGMA integrity_check" : "PRAGMA integrity_check(" + table + ")";
    auto rows
        = (*db)->query<std::string>(pragma, nullptr, [](const Ostrande::SQLiteStatement &s) { return s.string(0); });
    if (!rows)
        problems.push_back(pragma + ": " + rows.error().description());
    else if (*rows != std::vector<std::string> { "ok" })
        for (const std::string &row : *rows)
            problems.push_back(pragma + ": " + row);
    return problems;
}

} // namespace OstrandeTest
