#pragma once

#include "Ostrande/RebrickableDatabaseBuilder.h"
#include "Ostrande/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Ostrande {

// The checks that decide whether a dump file may stand for its table, shared
// by the build (which applies them while it imports) and the download (which
// applies them before a new file replaces the previous "<table>.csv"), so that
// a folder the download leaves always builds. Stateless; safe from any thread.
namespace DumpTableCheck {

using RebrickableDatabaseBuilder::Table;
using RebrickableDatabaseBuilder::TableCounts;

// The verdict on a whole table once its last row was read: invalidDump naming
// `csvFile` when the file ended inside a quoted field, holds no data rows, or
// more than half of its rows were dropped (unreadable or refused by a key).
Result<void> checkCounts(const TableCounts &counts, bool endedInsideQuotes, const std::string &csvFile);

// Reads the dump file at `path` through as the import would, without a
// database: its header (RebrickableDatabaseBuilder::checkHeader), each row
// through the table's row rule, and the table's key (a repeated key is
// refused: the first row of a key stays); then checkCounts. The counts the
// import would make of it, or the first error (fileError for an unreadable or
// non-UTF-8 file).
Result<TableCounts> checkFile(const Table &table, const std::filesystem::path &path, const std::string &csvFile);

// The rows a table keeps (rows less those dropped).
inline std::int64_t keptRows(const TableCounts &counts)
{
    return counts.rows - counts.dropped();
}

// A new table may not lose more than half of the rows it held before:
// invalidDump naming `csvFile` when rows * 2 < previousRows. `previous` says
// what held the previous rows ("the previous sets.csv", "the previous catalog").
Result<void> checkNotShrunk(
    const std::string &csvFile, std::int64_t rows, std::int64_t previousRows, const std::string &previous);

} // namespace DumpTableCheck

} // namespace Ostrande
