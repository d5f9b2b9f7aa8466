/*
 * Feeds one file to the tokenizer chunk by chunk. next() asks CSVTokenizer for a row over the
 * bytes held so far and, when more are needed, calls readChunk(). readChunk() drops the bytes the
 * tokenizer no longer reads, appends up to chunkSize new bytes and passes them to the incremental
 * UTF-8 validator. A read of zero bytes marks the end of input, after which the tokenizer's end
 * rules give the last row and then false.
 */
#include "Ostrande/CSVFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace Ostrande {

CSVFileReader::CSVFileReader(std::filesystem::path path, std::FILE *file)
    : m_path(std::move(path))
    , m_file(file)
{
}

Result<CSVFileReader> CSVFileReader::open(const std::filesystem::path &path)
{
    // Binary mode, so CR bytes reach the tokenizer unchanged.
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Error::fileError("Cannot read " + path.string() + ": " + std::strerror(errno));
    return CSVFileReader(path, file);
}

Result<bool> CSVFileReader::next()
{
    for (;;) {
        if (m_tokenizer.nextRow(m_buffer.data(), m_length, m_endOfInput))
            return true;
        if (m_endOfInput)
            return false;
        if (auto read = readChunk(); !read)
            return read.error();
    }
}

Result<void> CSVFileReader::readChunk()
{
    // Keep only the bytes the tokenizer still needs, at the front of the buffer.
    const std::size_t keep = m_tokenizer.pendingStart();
    if (keep > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + keep, m_length - keep);
        m_length -= keep;
        m_tokenizer.rebase(keep);
    }
    // The buffer must hold the kept bytes plus one full chunk, and it at least doubles when it
    // grows: an empty buffer first becomes chunkSize bytes.
    if (m_buffer.size() < m_length + chunkSize)
        m_buffer.resize(std::max(m_length + chunkSize, 2 * m_buffer.size()));

    const std::size_t count = std::fread(m_buffer.data() + m_length, 1, chunkSize, m_file.get());
    if (count < chunkSize && std::ferror(m_file.get()))
        return Error::fileError("Cannot read " + m_path.string() + ": " + std::strerror(errno));
    if (!m_utf8.feed(m_buffer.data() + m_length, count))
        return Error::fileError("Cannot read " + m_path.string() + ": the file is not valid UTF-8 text");
    m_length += count;
    if (count == 0) {
        m_endOfInput = true;
        if (!m_utf8.finish())
            return Error::fileError("Cannot read " + m_path.string() + ": the file is not valid UTF-8 text");
    }
    return {};
}

} // namespace Ostrande
