/*
 * Checks SearchTokenizer, which splits search text at Unicode white space into Tokens that carry
 * the word and an optional year. It also checks SetNumberNormalizer, which trims a set number and
 * gives its normalized, base and display forms.
 */
#include "KestrovaCore/SearchTokenizer.h"
#include "KestrovaCore/SetNumberNormalizer.h"

#include <gtest/gtest.h>

using namespace KestrovaCore;
using Token = SearchTokenizer::Token;

namespace {

TEST(SearchTokenizer, SplitsAtRunsOfWhiteSpaceAndKeepsOrder)
{
    const auto tokens = SearchTokenizer::tokenize("  star   wars 2024 ");
    // Tokens compare by text and year together: "2024" carries the year 2024 and the other words
    // carry none.
    EXPECT_EQ(tokens, (std::vector<Token> { { "star", {} }, { "wars", {} }, { "2024", 2024 } }));
    EXPECT_TRUE(SearchTokenizer::tokenize("").empty());
    EXPECT_TRUE(SearchTokenizer::tokenize(" \t\n ").empty());
}

TEST(SearchTokenizer, EveryUnicodeSpaceSeparatesAndNothingElseDoes)
{
    // tab, line feed, no-break space, em space, ideographic space, line separator
    const auto tokens = SearchTokenizer::tokenize("a\tb\nc\u00A0d\u2003e\u3000f\u2028g");
    // Seven tokens mean each of the six separators split the text; token 3 is "d", which follows
    // the no-break space.
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[3].text, "d");
    // Punctuation and hyphens stay inside a word.
    EXPECT_EQ(SearchTokenizer::tokenize("falcon,2024"), (std::vector<Token> { { "falcon,2024", {} } }));
    EXPECT_EQ(SearchTokenizer::tokenize("x-wing"), (std::vector<Token> { { "x-wing", {} } }));
    // U+200B (zero width space) is not white space.
    EXPECT_EQ(SearchTokenizer::tokenize("a\u200Bb").size(), 1u);
}

TEST(SearchTokenizer, YearsAreFourAsciiDigitsStartingWithTwo)
{
    struct Case
    {
        const char *word;
        std::optional<int> year;
    };
    // Fullwidth digits, a fifth character or any non-digit leave the year empty, while the token
    // text stays whole.
    const Case cases[]
        = { { "2024", 2024 }, { "2000", 2000 }, { "2999", 2999 }, { "1999", {} }, { "1984", {} }, { "202", {} },
              { "20245", {} }, { "2k24", {} }, { "2abc", {} }, { "2024-1", {} }, { "\uFF12\uFF10\uFF12\uFF14", {} } };
    for (const Case &c : cases) {
        const auto tokens = SearchTokenizer::tokenize(c.word);
        ASSERT_EQ(tokens.size(), 1u) << c.word;
        EXPECT_EQ(tokens[0].text, c.word);
        EXPECT_EQ(tokens[0].year, c.year) << c.word;
    }
}

TEST(SetNumberNormalizer, AppliesTheVariantRulesAfterTrimming)
{
    struct Case
    {
        const char *input;
        const char *normalized;
        const char *base;
        const char *display;
    };
    // normalize appends "-1" unless an ASCII hyphen and digits end the text, so an en dash does
    // not count as a variant and gets "-1". The base is the text before the first hyphen, as
    // "10-12-3" giving "10" shows. The display form drops only a "-1" suffix. Empty input
    // normalizes to "-1" with an empty base.
    const Case cases[] = {
        { " 123 ", "123-1", "123", "123" },
        { "123-1", "123-1", "123", "123" },
        { "123-2", "123-2", "123", "123-2" },
        { "10-12-3", "10-12-3", "10", "10-12-3" },
        { "123-11", "123-11", "123", "123-11" },
        { "-1", "-1", "", "" },
        { "", "-1", "", "" },
        { "75192-1\n", "75192-1", "75192", "75192" },
        { "\u00A0"
          "42\u2003",
            "42-1", "42", "42" },
        { "10\u201312", "10\u201312-1", "10\u201312", "10\u201312" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SetNumberNormalizer::normalize(c.input), c.normalized) << c.input;
        EXPECT_EQ(SetNumberNormalizer::baseNumber(c.input), c.base) << c.input;
        EXPECT_EQ(SetNumberNormalizer::displayNumber(c.input), c.display) << c.input;
    }
    // normalize is idempotent: a second pass finds "-1" already in place and adds nothing.
    EXPECT_EQ(SetNumberNormalizer::normalize(SetNumberNormalizer::normalize("123")), "123-1");
}

} // namespace
