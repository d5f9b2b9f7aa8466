/*
 * Runs one tokenizer over the whole text at once, with end of input set, and copies each row's
 * fields into owned strings, because the tokenizer's views last only until its next row.
 */
#include "Ostrande/CSVParser.h"

#include "Ostrande/CSVTokenizer.h"

namespace Ostrande::CSVParser {

std::vector<Row> parse(std::string_view text)
{
    return parseBytes(text.data(), text.size());
}

std::vector<Row> parseBytes(const char *bytes, std::size_t count)
{
    std::vector<Row> rows;
    CSVTokenizer tokenizer(CSVTokenizer::Utf8Check::perField);
    while (tokenizer.nextRow(bytes, count, true)) {
        const auto fields = tokenizer.row();
        rows.emplace_back(fields.begin(), fields.end());
    }
    return rows;
}

} // namespace Ostrande::CSVParser
