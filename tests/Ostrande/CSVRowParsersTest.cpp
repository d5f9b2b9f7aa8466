#include "Ostrande/CSVRowParsers.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

using namespace Ostrande;
using namespace Ostrande::CSVRowParsers;
using Fields = std::vector<std::string_view>;

namespace {

TEST(CSVRowParsersTest, RequiredAndOptionalIntegers)
{
    const struct
    {
        std::string_view text;
        std::optional<std::int64_t> value;
    } cases[] = {
        { "42", 42 },
        { "+42", 42 },
        { "-1", -1 },
        { "0007", 7 },
        { "-0", 0 },
        { "9223372036854775807", INT64_MAX },
        { "-9223372036854775808", INT64_MIN },
        { "9223372036854775808", std::nullopt },
        { "", std::nullopt },
        { " 1", std::nullopt },
        { "1 ", std::nullopt },
        { "1.0", std::nullopt },
        { "1,000", std::nullopt },
        { "+-1", std::nullopt },
        { "-+1", std::nullopt },
        { "+", std::nullopt },
        { "-", std::nullopt },
        { "abc", std::nullopt },
        { "0x10", std::nullopt },
    };
    for (const auto &c : cases) {
        // Required (themes id): the row goes when the integer does not read.
        const Fields required { c.text, "Name", "" };
        const auto theme = parseTheme(required);
        EXPECT_EQ(theme.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (theme) {
            EXPECT_EQ(theme->id(), *c.value);
        }
        // Optional (themes parent_id): the row stays, without a value.
        const Fields optional { "1", "Name", c.text };
        const auto child = parseTheme(optional);
        ASSERT_TRUE(child) << '"' << c.text << '"';
        EXPECT_EQ(child->parentID(), c.value) << '"' << c.text << '"';
    }
}

TEST(CSVRowParsersTest, BooleansAreTrueOnlyForTrueAndT)
{
    const struct
    {
        std::string_view text;
        bool value;
    } cases[] = { { "True", true }, { "t", true }, { "true", false }, { "TRUE", false }, { "T", false }, { "f", false },
        { "False", false }, { "1", false }, { "", false }, { " True", false } };
    for (const auto &c : cases) {
        const Fields colorRow { "0", "Black", "05131D", c.text };
        EXPECT_EQ(parseColor(colorRow)->isTransparent(), c.value) << c.text;
        const Fields partRow { "1", "3001", "4", "2", c.text, "" };
        EXPECT_EQ(parseInventoryPart(partRow)->isSpare(), c.value) << c.text;
    }
}

TEST(CSVRowParsersTest, RowsShorterThanTheTableAreDropped)
{
    const Fields empty { "" };
    const Fields two { "1", "Name" };
    const Fields five { "1", "3001", "4", "2", "False" };
    EXPECT_FALSE(parseTheme(two));
    EXPECT_FALSE(parseTheme(empty));
    EXPECT_FALSE(parsePartCategory(empty));
    EXPECT_FALSE(parseInventoryPart(five)); // even though the image link is optional
    EXPECT_FALSE(parseSet(Fields { "1-1", "Name", "2000", "1", "10" }));
    EXPECT_FALSE(parseMinifig(Fields { "fig-1", "Name", "4" }));
    EXPECT_FALSE(parsePart(Fields { "3001", "Brick", "11" }));
    EXPECT_FALSE(parseColor(Fields { "1", "Blue", "0055BF" }));
    EXPECT_FALSE(parseInventory(Fields { "1", "1" }));
    EXPECT_FALSE(parseInventorySet(Fields { "1", "1-1" }));
    EXPECT_FALSE(parseInventoryMinifig(Fields { "1", "fig-1" }));
    EXPECT_FALSE(parseElement(Fields { "300121", "3001" }));
    EXPECT_FALSE(parsePartRelationship(Fields { "P", "3001pr1" }));
}

TEST(CSVRowParsersTest, EveryTableReadsItsFieldsByPositionAndIgnoresExtraFields)
{
    EXPECT_EQ(parseTheme(Fields { "777", "Bags, Totes, & Luggage", "501", "extra" }),
        Theme(777, "Bags, Totes, & Luggage", 501));
    EXPECT_EQ(parseColor(Fields { "-1", "[Unknown]", "0033B2", "False", "0", "0", "", "" }),
        Color(-1, "[Unknown]", "0033B2", false));
    EXPECT_EQ(parsePartCategory(Fields { "11", "Bricks" }), PartCategory(11, "Bricks"));
    EXPECT_EQ(parsePart(Fields { "003381", "Sticker Sheet", "58", "Plastic" }),
        Part("003381", "Sticker Sheet", 58, "Plastic"));
    EXPECT_EQ(parsePartRelationship(Fields { "B", "3001", "3001a" }),
        PartRelationship(PartRelationship::RelationType::subPart, "3001", "3001a"));
    EXPECT_EQ(parseElement(Fields { "4157610", "3001", "-1", "3001" }), Element("4157610", "3001", -1, "3001"));
    EXPECT_EQ(parseMinifig(Fields { "fig-014721", " Duncan Idaho", "4", "" }),
        Minifig("fig-014721", " Duncan Idaho", 4, std::nullopt));
    EXPECT_EQ(parseSet(Fields { "21166-1", "The \"Abandoned\" Mine", "2019", "577", "248", "https://x/21166-1.jpg" }),
        RebrickableSet("21166-1", "The \"Abandoned\" Mine", 2019, 577, 248, "https://x/21166-1.jpg"));
    EXPECT_EQ(parseInventory(Fields { "136", "1", "657-2" }), Inventory(136, 1, "657-2"));
    EXPECT_EQ(parseInventoryPart(Fields { "1", "48379c04", "72", "1", "False", "https://x/p.jpg" }),
        InventoryPart(1, "48379c04", 72, 1, false, "https://x/p.jpg"));
    EXPECT_EQ(parseInventorySet(Fields { "3", "5102c12.5", "2" }), InventorySet(3, "5102c12.5", 2));
    EXPECT_EQ(parseInventoryMinifig(Fields { "3", "fig-000001", "1" }), InventoryMinifig(3, "fig-000001", 1));
}

TEST(CSVRowParsersTest, OptionalTextsAreAbsentWhenEmpty)
{
    EXPECT_FALSE(parseElement(Fields { "300121", "3001", "5" })->designID());
    EXPECT_FALSE(parseElement(Fields { "300121", "3001", "5", "" })->designID());
    EXPECT_FALSE(parseSet(Fields { "1-1", "Book", "2000", "1", "0", "" })->imgURL());
    EXPECT_FALSE(parseInventoryPart(Fields { "1", "3001", "4", "2", "f", "" })->imgURL());
    EXPECT_EQ(parseMinifig(Fields { "fig-1", "", "0", " " })->imgURL(), " ");
}

TEST(CSVRowParsersTest, RequiredIntegersDropTheRowAtAnyPosition)
{
    EXPECT_FALSE(parseSet(Fields { "1-1", "Name", "199x", "1", "10", "" }));
    EXPECT_FALSE(parseSet(Fields { "1-1", "Name", "1999", "", "10", "" }));
    EXPECT_FALSE(parseSet(Fields { "1-1", "Name", "1999", "1", "ten", "" }));
    EXPECT_FALSE(parsePart(Fields { "3001", "Brick", "x", "Plastic" }));
    EXPECT_FALSE(parseElement(Fields { "1", "3001", "", "1" }));
    EXPECT_FALSE(parseMinifig(Fields { "fig-1", "Name", "1.5", "" }));
    EXPECT_FALSE(parseInventory(Fields { "1", "v1", "1-1" }));
    EXPECT_FALSE(parseInventoryPart(Fields { "1", "3001", "4", "", "False", "" }));
    EXPECT_FALSE(parseInventoryPart(Fields { "1", "3001", "blue", "1", "False", "" }));
    EXPECT_FALSE(parseInventorySet(Fields { "x", "1-1", "1" }));
    EXPECT_FALSE(parseInventoryMinifig(Fields { "1", "fig-1", "one" }));
    EXPECT_FALSE(parsePartCategory(Fields { "", "Bricks" }));
    EXPECT_FALSE(parseColor(Fields { "blue", "Blue", "0055BF", "False" }));
}

TEST(CSVRowParsersTest, RelationTypesOutsideTheSixCodesDropTheRow)
{
    for (const char *code : { "p", "", "X", "PR", " P" })
        EXPECT_FALSE(parsePartRelationship(Fields { code, "a", "b" })) << code;
    for (const char *code : { "P", "R", "B", "M", "T", "A" })
        EXPECT_TRUE(parsePartRelationship(Fields { code, "a", "b" })) << code;
}

} // namespace
