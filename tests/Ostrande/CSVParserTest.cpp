#include "Ostrande/CSVParser.h"
#include "Ostrande/CSVFileReader.h"
#include "Ostrande/CSVTokenizer.h"
#include "Ostrande/Utf8Validator.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Ostrande;
using Rows = std::vector<CSVParser::Row>;

namespace {

struct ParserCase
{
    const char *name;
    std::string input; // the header line "h\n" is put in front unless noHeader
    Rows expected;
    bool noHeader = false;
};

std::vector<ParserCase> parserCases()
{
    using namespace std::string_literals;
    return {
        { "empty input", "", {}, true },
        { "header only", "", {} },
        { "header only without a row end", "h", {}, true },
        { "two fields", "1,2\n", { { "1", "2" } } },
        { "no final row end", "1,2", { { "1", "2" } } },
        { "comma before the row end", "1,\n", { { "1", "" } } },
        { "comma at the end of the input", "1,2,", { { "1", "2", "" } } },
        { "empty line", "1\n\n2\n", { { "1" }, { "" }, { "2" } } },
        { "CR LF is one row end", "h\r\n1,2\r\n3,4\r\n", { { "1", "2" }, { "3", "4" } }, true },
        { "LF CR is two row ends", "1\n\r2\n", { { "1" }, { "" }, { "2" } } },
        { "lone CR ends a row", "1\r2", { { "1" }, { "2" } } },
        { "quoted comma and line feed", "\"a,b\nc\",d\n", { { "a,b\nc", "d" } } },
        { "quoted CR LF stays", "\"a\r\nb\",c\r\n", { { "a\r\nb", "c" } } },
        { "doubled quote", "\"a\"\"b\"\n", { { "a\"b" } } },
        { "empty quoted field", "\"\",x\n", { { "", "x" } } },
        { "three quotes at the end of the input", "\"\"\"", { { "\"" } } },
        { "three quotes then a line feed stay open", "\"\"\"\nx", { { "\"\nx" } } },
        { "quote inside an unquoted field opens a section", "a\"b,c\"\n", { { "ab,c" } } },
        { "text after the closing quote", "\"a\"b\n", { { "ab" } } },
        { "unclosed quote runs to the end", "1\n\"a,b\nc", { { "1" }, { "a,b\nc" } } },
        { "blanks stay", " a , b \n", { { " a ", " b " } } },
        { "real dump line", "2835pr0063,\"Tile 1 x 2 with '\"\"' print\",15,Plastic\r\n",
            { { "2835pr0063", "Tile 1 x 2 with '\"' print", "15", "Plastic" } } },
        { "byte-order mark stays in the dropped header", "\xEF\xBB\xBFid,name\n1,a\n", { { "1", "a" } }, true },
        { "non-ASCII text", "I \xE2\x9D\xA4\xEF\xB8\x8F Billund,x\n",
            { { "I \xE2\x9D\xA4\xEF\xB8\x8F Billund", "x" } } },
        { "invalid UTF-8 field reads as empty", "ok,bad\xFF,\xC3\xA9\n", { { "ok", "", "\xC3\xA9" } } },
        { "truncated sequence at the end", "x,\xE2\x82", { { "x", "" } } },
        { "NUL byte is data", "a\0b,c\n"s, { { "a\0b"s, "c" } } },
    };
}

std::string withHeader(const ParserCase &c)
{
    return c.noHeader ? c.input : "h\n" + c.input;
}

// Feeds the tokenizer `piece` bytes at a time, moving the pending bytes to the
// front before each refill, as a streaming reader does.
Rows parseInPieces(std::string_view input, std::size_t piece)
{
    Rows rows;
    CSVTokenizer tokenizer(CSVTokenizer::Utf8Check::perField);
    std::string buffer;
    std::size_t fed = 0;
    for (;;) {
        const bool endOfInput = fed == input.size();
        while (tokenizer.nextRow(buffer.data(), buffer.size(), endOfInput))
            rows.emplace_back(tokenizer.row().begin(), tokenizer.row().end());
        if (endOfInput)
            return rows;
        const std::size_t keep = tokenizer.pendingStart();
        buffer.erase(0, keep);
        tokenizer.rebase(keep);
        const auto next = input.substr(fed, piece);
        buffer.append(next);
        fed += next.size();
    }
}

TEST(CSVParserTest, DialectRules)
{
    for (const auto &c : parserCases())
        EXPECT_EQ(CSVParser::parse(withHeader(c)), c.expected) << c.name;
}

TEST(CSVParserTest, PiecewiseInputGivesTheSameRows)
{
    for (const auto &c : parserCases()) {
        for (std::size_t piece = 1; piece <= 5; ++piece)
            EXPECT_EQ(parseInPieces(withHeader(c), piece), c.expected) << c.name << ", pieces of " << piece;
    }
}

TEST(Utf8ValidatorTest, AcceptsWellFormedAndRefusesMalformedSequences)
{
    const struct
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        { "", true },
        { "plain ASCII, longer than eight bytes", true },
        { "\xC3\xA9 \xE2\x80\x8B \xEF\xBB\xBF \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true },
        { "\xC0\x80", false }, // overlong
        { "\xE0\x80\x80", false }, // overlong
        { "\xF0\x80\x80\x80", false }, // overlong
        { "\xED\xA0\x80", false }, // surrogate
        { "\xF4\x90\x80\x80", false }, // above U+10FFFF
        { "\xF5\x80\x80\x80", false },
        { "\x80", false },
        { "abc\xE2\x82", false }, // truncated at the end
        { "\xE2\x82x", false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Utf8Validator::isValid(c.bytes), c.valid) << c.bytes;
        // Split at every position: the verdict must not change.
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            Utf8Validator validator;
            validator.feed(c.bytes.data(), split);
            validator.feed(c.bytes.data() + split, c.bytes.size() - split);
            EXPECT_EQ(validator.finish(), c.valid) << c.bytes << " split at " << split;
        }
    }
}

Result<Rows> readAll(const std::filesystem::path &path)
{
    auto reader = CSVFileReader::open(path);
    if (!reader)
        return reader.error();
    Rows rows;
    for (;;) {
        const auto next = reader->next();
        if (!next)
            return next.error();
        if (!*next)
            return rows;
        rows.emplace_back(reader->row().begin(), reader->row().end());
    }
}

TEST(CSVFileReaderTest, StreamsRowsAcrossChunksAndRowsLongerThanAChunk)
{
    KestrovaTest::TempDir dir;
    std::string text = "id,name\r\n";
    Rows expected;
    // Enough rows to cross several chunk boundaries at varying offsets, then one
    // quoted field of three chunks holding line feeds and doubled quotes.
    for (int i = 0; i < 60000; ++i) {
        const std::string name = "Name \"" + std::to_string(i) + "\", é";
        text += std::to_string(i) + ",\"Name \"\"" + std::to_string(i) + "\"\", é\"\r\n";
        expected.push_back({ std::to_string(i), name });
    }
    std::string longField;
    for (std::size_t i = 0; longField.size() < 3 * CSVFileReader::chunkSize; ++i)
        longField += (i % 100 == 99) ? "\r\n" : (i % 10 == 0 ? "\"\"" : "x");
    text += "long,\"" + longField + "\"\r\nlast,row";
    std::string unescaped;
    for (std::size_t i = 0; i < longField.size(); ++i) {
        unescaped += longField[i];
        if (longField[i] == '"')
            ++i;
    }
    expected.push_back({ "long", unescaped });
    expected.push_back({ "last", "row" });
    KestrovaTest::writeFile(dir.file("big.csv"), text);

    const auto rows = readAll(dir.file("big.csv"));
    ASSERT_TRUE(rows) << rows.error().description();
    ASSERT_EQ(rows->size(), expected.size());
    EXPECT_EQ(*rows, expected);
    EXPECT_EQ(*rows, CSVParser::parse(text));
}

TEST(CSVFileReaderTest, MissingFileAndInvalidUtf8AreFileErrors)
{
    KestrovaTest::TempDir dir;
    const auto missing = readAll(dir.file("sets.csv"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), Error::Code::fileError);
    EXPECT_EQ(
        missing.error().description(), "Cannot read " + dir.file("sets.csv").string() + ": No such file or directory");

    // The bad byte sits far beyond the first chunk, and in a field that the
    // quote rules would otherwise turn valid.
    std::string text = "h\n" + std::string(CSVFileReader::chunkSize + 10, 'a') + "\n\"\xC3\"\xA9\"\n";
    KestrovaTest::writeFile(dir.file("bad.csv"), text);
    const auto bad = readAll(dir.file("bad.csv"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().description(),
        "Cannot read " + dir.file("bad.csv").string() + ": the file is not valid UTF-8 text");

    KestrovaTest::writeFile(dir.file("truncated.csv"), "h\nabc\xE2\x82");
    EXPECT_FALSE(readAll(dir.file("truncated.csv")));
}

// The reader keeps the header's names and tells whether the file ended inside a
// quoted field (a stray quote that swallowed the rest of the file).
TEST(CSVFileReaderTest, HeaderAndAQuoteStillOpenAtTheEnd)
{
    const struct
    {
        const char *name;
        std::string text;
        std::vector<std::string> header;
        std::size_t rows;
        bool open;
    } cases[] = {
        { "closed quotes", "id,\"na,me\"\r\n1,\"a\"\"b\"\r\n", { "id", "na,me" }, 1, false },
        { "stray quote in a row", "id,name\r\n1,\"a\r\n2,b\r\n" + std::string(CSVFileReader::chunkSize, 'x'),
            { "id", "name" }, 1, true },
        { "quote as the last byte", "id,name\r\n1,a\"", { "id", "name" }, 1, true },
        { "closed quote as the last byte", "id,name\r\n1,\"a\"", { "id", "name" }, 1, false },
        { "open quote in the header", "id,\"name\r\n1,a\r\n", { "id", "name\r\n1,a\r\n" }, 0, true },
        { "empty file", "", {}, 0, false },
    };
    KestrovaTest::TempDir dir;
    for (const auto &c : cases) {
        KestrovaTest::writeFile(dir.file("t.csv"), c.text);
        auto reader = CSVFileReader::open(dir.file("t.csv"));
        ASSERT_TRUE(reader) << c.name;
        std::size_t rows = 0;
        for (;;) {
            const auto next = reader->next();
            ASSERT_TRUE(next) << c.name;
            if (!*next)
                break;
            ++rows;
        }
        EXPECT_EQ(reader->header(), c.header) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(reader->endedInsideQuotes(), c.open) << c.name;
    }
}

} // namespace
