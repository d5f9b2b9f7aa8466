#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrande {

// The catalogue dumps' CSV dialect, applied to bytes that may arrive in pieces.
// The one place where the rules live (CSVParser and CSVFileReader use it):
//   - ',' separates fields; LF ends a row; CR ends a row, and an LF right after
//     it belongs to the same row end. No other byte is special; blanks stay.
//   - '"' opens a quoted section wherever it stands in a field (the field is then
//     "marked"); inside, '""' is a quote and any other '"' closes the section.
//     Separators and row ends inside a quoted section are data.
//   - A marked field's value: its first byte dropped when it is a quote, then
//     '""' gives one quote and any other quote is dropped.
//   - End of input: bytes after the last row end form a last field and row (also
//     inside an unclosed quote); input ending right after a comma gives the row
//     one more, empty field.
//   - The first row (the header, whatever it holds) is not a data row; its
//     field values are kept for header().
//
// The tokenizer reads from a buffer that the caller owns, addressed by offsets
// from its start (`base`). The caller may append bytes and call nextRow()
// again; before moving bytes it asks pendingStart() (the first byte still
// needed) and, after moving the bytes from there to the front, calls rebase().
// Allocation-free once its buffers have grown to the longest row.
class CSVTokenizer
{
public:
    enum class Utf8Check {
        perField, // a field whose value is not valid UTF-8 reads as the empty text
        none, // the caller validates the bytes itself
    };

    explicit CSVTokenizer(Utf8Check check);

    // Scans base[.., end) for the next data row. True when one is complete:
    // row() holds it until the next call or until the bytes move. False when
    // more input is needed; with endOfInput (no more bytes will come) false
    // means the input is exhausted.
    bool nextRow(const char *base, std::size_t end, bool endOfInput);

    // The fields of the row that nextRow() completed.
    std::span<const std::string_view> row() const { return m_values; }

    // The header's field values, once the first row has been scanned (empty before).
    const std::vector<std::string> &header() const { return m_header; }
    // True when the input ended inside a quoted section: the last field then
    // swallowed everything after its opening quote.
    bool endedInsideQuotes() const { return m_endedInsideQuotes; }

    // Offset of the first byte that later calls still read.
    std::size_t pendingStart() const { return m_rowStart; }
    // The bytes from pendingStart() were moved `delta` bytes towards the front.
    void rebase(std::size_t delta);

private:
    struct FieldSlice
    {
        std::size_t begin;
        std::size_t end;
        bool marked;
    };

    void endField(std::size_t end);
    bool completeRow(const char *base);
    std::string_view unescape(const char *base, const FieldSlice &slice, char *out) const;

    Utf8Check m_check;
    std::size_t m_pos = 0; // next byte to scan
    std::size_t m_rowStart = 0; // first byte of the current row
    std::size_t m_fieldStart = 0; // first byte of the current field
    bool m_inQuotes = false;
    bool m_marked = false; // the current field has had a quote
    bool m_headerSkipped = false;
    bool m_finished = false; // the end-of-input rules have run
    bool m_endedInsideQuotes = false;
    std::vector<std::string> m_header;
    std::vector<FieldSlice> m_fields;
    std::vector<std::string_view> m_values;
    std::vector<char> m_unescaped; // values of the current row's marked fields
};

} // namespace Ostrande
