#include "Ostrande/DumpTableCheck.h"

#include "Ostrande/CSVFileReader.h"
#include "Ostrande/CSVRowFields_p.h"

#include <array>
#include <unordered_set>
#include <variant>

namespace Ostrande::DumpTableCheck {

namespace {

using Row = std::span<const std::string_view>;

// A row's key as the catalog's primary key compares it: the converted integer
// of an INTEGER PRIMARY KEY ("+5" and "5" are one key), the exact bytes of a
// TEXT one; monostate for the tables without a key.
using Key = std::variant<std::monostate, std::int64_t, std::string_view>;

// A `make` for the CSVRowFields readers of the keyed tables: the first field is the key.
struct FirstField
{
    template <typename First, typename... Rest> Key operator()(const First &first, const Rest &...) const
    {
        return Key(first);
    }
};

// A `make` for the tables without a key.
struct NoKey
{
    template <typename... Fields> Key operator()(const Fields &...) const { return Key(); }
};

// The key of a readable row, or no value when the row rule drops it.
using KeyReader = std::optional<Key> (*)(Row row);

template <auto Reader> std::optional<Key> readKey(Row row)
{
    return Reader(row, FirstField {});
}

template <auto Reader> std::optional<Key> readRow(Row row)
{
    return Reader(row, NoKey {});
}

// The row rule and key of each entry of RebrickableDatabaseBuilder::tables, in
// the same order (the schema's primary keys: CatalogDatabaseFile).
const std::array<KeyReader, 12> keyReaders { {
    readKey<CSVRowFields::readTheme<FirstField>>,
    readKey<CSVRowFields::readColor<FirstField>>,
    readKey<CSVRowFields::readPartCategory<FirstField>>,
    readKey<CSVRowFields::readPart<FirstField>>,
    readRow<CSVRowFields::readPartRelationship<NoKey>>,
    readKey<CSVRowFields::readElement<FirstField>>,
    readKey<CSVRowFields::readMinifig<FirstField>>,
    readKey<CSVRowFields::readSet<FirstField>>,
    readKey<CSVRowFields::readInventory<FirstField>>,
    readRow<CSVRowFields::readInventoryPart<NoKey>>,
    readRow<CSVRowFields::readInventoryLine<NoKey>>,
    readRow<CSVRowFields::readInventoryLine<NoKey>>,
} };

// The keys seen so far; insert() is false for a key seen before.
class KeySet
{
public:
    bool insert(const Key &key)
    {
        if (const auto *number = std::get_if<std::int64_t>(&key))
            return m_numbers.insert(*number).second;
        if (const auto *text = std::get_if<std::string_view>(&key))
            return m_texts.emplace(*text).second;
        return true;
    }

private:
    std::unordered_set<std::int64_t> m_numbers;
    std::unordered_set<std::string> m_texts;
};

} // namespace

Result<void> checkCounts(const TableCounts &counts, bool endedInsideQuotes, const std::string &csvFile)
{
    if (endedInsideQuotes)
        return Error::invalidDump(csvFile, "a quoted field is still open at the end of the file");
    if (counts.rows == 0)
        return Error::invalidDump(csvFile, "it holds no rows");
    if (counts.dropped() * 2 > counts.rows)
        return Error::invalidDump(csvFile,
            std::to_string(counts.dropped()) + " of its " + std::to_string(counts.rows)
                + " rows could not be imported");
    return {};
}

Result<TableCounts> checkFile(const Table &table, const std::filesystem::path &path, const std::string &csvFile)
{
    const auto entry = std::find_if(RebrickableDatabaseBuilder::tables.begin(),
        RebrickableDatabaseBuilder::tables.end(), [&](const Table &t) { return t.name == table.name; });
    if (entry == RebrickableDatabaseBuilder::tables.end())
        return Error::invalidDump(csvFile, "it is not one of the catalogue's tables");
    const KeyReader readKey = keyReaders[static_cast<std::size_t>(entry - RebrickableDatabaseBuilder::tables.begin())];

    auto reader = CSVFileReader::open(path);
    if (!reader)
        return reader.error();
    Result<bool> next = reader->next();
    if (!next)
        return next.error();
    if (auto header = RebrickableDatabaseBuilder::checkHeader(table, reader->header(), csvFile); !header)
        return header.error();
    TableCounts counts { entry->name };
    KeySet keys;
    while (*next) {
        ++counts.rows;
        const std::optional<Key> key = readKey(reader->row());
        if (!key)
            ++counts.unreadable;
        else if (!keys.insert(*key))
            ++counts.refused;
        next = reader->next();
        if (!next)
            return next.error();
    }
    if (auto checked = checkCounts(counts, reader->endedInsideQuotes(), csvFile); !checked)
        return checked.error();
    return counts;
}

Result<void> checkNotShrunk(
    const std::string &csvFile, std::int64_t rows, std::int64_t previousRows, const std::string &previous)
{
    if (rows * 2 >= previousRows)
        return {};
    return Error::invalidDump(csvFile,
        "it holds " + std::to_string(rows) + " rows, less than half of the " + std::to_string(previousRows)
            + " rows of " + previous);
}

} // namespace Ostrande::DumpTableCheck
