#pragma once

#include "Ostrande/CSVTokenizer.h"
#include "Ostrande/Result.h"
#include "Ostrande/Utf8Validator.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrande {

// Streams the data rows of one dump file (CSVTokenizer's dialect, header
// dropped) without holding the file in memory: it reads chunks of chunkSize
// bytes into one buffer, which grows only for a row longer than a chunk.
// The whole file must be UTF-8: invalid bytes fail the read (fileError).
class CSVFileReader
{
public:
    static constexpr std::size_t chunkSize = 262144;

    // fileError naming the file when it cannot be opened.
    static Result<CSVFileReader> open(const std::filesystem::path &path);

    // The next data row: true with row() set, false after the last row; a read
    // failure or invalid UTF-8 is a fileError naming the file.
    Result<bool> next();
    // The current row's fields; valid until the next call of next().
    std::span<const std::string_view> row() const { return m_tokenizer.row(); }
    // The header's column names, once next() has been called (empty for an empty file).
    const std::vector<std::string> &header() const { return m_tokenizer.header(); }
    // After the last row: true when the file ended inside a quoted field.
    bool endedInsideQuotes() const { return m_tokenizer.endedInsideQuotes(); }

private:
    struct FileCloser
    {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };

    CSVFileReader(std::filesystem::path path, std::FILE *file);
    Result<void> readChunk();

    std::filesystem::path m_path;
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::vector<char> m_buffer;
    std::size_t m_length = 0; // bytes of m_buffer in use
    bool m_endOfInput = false;
    CSVTokenizer m_tokenizer { CSVTokenizer::Utf8Check::none };
    Utf8Validator m_utf8;
};

} // namespace Ostrande
