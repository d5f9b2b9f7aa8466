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
    return count && *count ? **count : -1;
}

} // namespace OstrandeTest
