#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrande {

// Whole-text parsing of one catalogue dump: the rows (lists of field texts, in
// column order) without the header row. Never fails: any input gives some rows;
// a field that is not valid UTF-8 reads as the empty text. The dialect is
// CSVTokenizer's. Pure functions, callable from any thread.
//
// The builder does not hold a dump in memory: it streams through CSVFileReader.
namespace CSVParser {

using Row = std::vector<std::string>;

std::vector<Row> parse(std::string_view text);
std::vector<Row> parseBytes(const char *bytes, std::size_t count);

} // namespace CSVParser

} // namespace Ostrande
