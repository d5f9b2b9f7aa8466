#pragma once

// The row rules of the twelve dump tables, written once. Each readX() checks a
// row and hands its converted fields, as views into the row, to `make`; it
// gives make's result, or no value when the row is unusable. CSVRowParsers
// makes records with them; the builder binds the fields straight from the
// row, without a record and without allocating.
//
// Conversions: text fields are taken as they are; a required integer that does
// not read ends the row; an optional integer that does not read gives no value;
// a Boolean is true only for "True" or "t"; an optional text is no value when
// empty. Fields after the last one read are ignored.

#include "Ostrande/PartRelationship.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace Ostrande::CSVRowFields {

using Row = std::span<const std::string_view>;

// A signed 64-bit decimal: an optional "+" or "-", then one or more digits and
// nothing else. No value for anything else or a number out of range.
inline std::optional<std::int64_t> integer(std::string_view text)
{
    // from_chars reads a "-" itself but not a "+"; after a "+" no "-" may come.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    const std::size_t signLength = (!plus && !text.empty() && text.front() == '-') ? 1 : 0;
    if (text.size() <= signLength || text[signLength] < '0' || text[signLength] > '9')
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

inline bool boolean(std::string_view text)
{
    return text == "True" || text == "t";
}

inline std::optional<std::string_view> optionalText(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return text;
}

template <typename Make, typename... Fields> using Made = std::optional<std::invoke_result_t<Make, Fields...>>;

template <typename Make>
auto readTheme(Row row, Make &&make) -> Made<Make, std::int64_t, std::string_view, std::optional<std::int64_t>>
{
    if (row.size() < 3)
        return std::nullopt;
    const auto id = integer(row[0]);
    if (!id)
        return std::nullopt;
    return make(*id, row[1], integer(row[2]));
}

template <typename Make>
auto readColor(Row row, Make &&make) -> Made<Make, std::int64_t, std::string_view, std::string_view, bool>
{
    if (row.size() < 4)
        return std::nullopt;
    const auto id = integer(row[0]);
    if (!id)
        return std::nullopt;
    return make(*id, row[1], row[2], boolean(row[3]));
}

template <typename Make> auto readPartCategory(Row row, Make &&make) -> Made<Make, std::int64_t, std::string_view>
{
    if (row.size() < 2)
        return std::nullopt;
    const auto id = integer(row[0]);
    if (!id)
        return std::nullopt;
    return make(*id, row[1]);
}

template <typename Make>
auto readPart(Row row, Make &&make) -> Made<Make, std::string_view, std::string_view, std::int64_t, std::string_view>
{
    if (row.size() < 4)
        return std::nullopt;
    const auto category = integer(row[2]);
    if (!category)
        return std::nullopt;
    return make(row[0], row[1], *category, row[3]);
}

template <typename Make>
auto readPartRelationship(Row row, Make &&make)
    -> Made<Make, PartRelationship::RelationType, std::string_view, std::string_view>
{
    if (row.size() < 3)
        return std::nullopt;
    const auto type = PartRelationship::relationType(row[0]);
    if (!type)
        return std::nullopt;
    return make(*type, row[1], row[2]);
}

template <typename Make>
auto readElement(Row row, Make &&make)
    -> Made<Make, std::string_view, std::string_view, std::int64_t, std::optional<std::string_view>>
{
    if (row.size() < 3)
        return std::nullopt;
    const auto color = integer(row[2]);
    if (!color)
        return std::nullopt;
    return make(row[0], row[1], *color, row.size() > 3 ? optionalText(row[3]) : std::nullopt);
}

template <typename Make>
auto readMinifig(Row row, Make &&make)
    -> Made<Make, std::string_view, std::string_view, std::int64_t, std::optional<std::string_view>>
{
    if (row.size() < 4)
        return std::nullopt;
    const auto numParts = integer(row[2]);
    if (!numParts)
        return std::nullopt;
    return make(row[0], row[1], *numParts, optionalText(row[3]));
}

template <typename Make>
auto readSet(Row row, Make &&make) -> Made<Make, std::string_view, std::string_view, std::int64_t, std::int64_t,
    std::int64_t, std::optional<std::string_view>>
{
    if (row.size() < 6)
        return std::nullopt;
    const auto year = integer(row[2]);
    if (!year)
        return std::nullopt;
    const auto theme = integer(row[3]);
    if (!theme)
        return std::nullopt;
    const auto numParts = integer(row[4]);
    if (!numParts)
        return std::nullopt;
    return make(row[0], row[1], *year, *theme, *numParts, optionalText(row[5]));
}

template <typename Make>
auto readInventory(Row row, Make &&make) -> Made<Make, std::int64_t, std::int64_t, std::string_view>
{
    if (row.size() < 3)
        return std::nullopt;
    const auto id = integer(row[0]);
    if (!id)
        return std::nullopt;
    const auto version = integer(row[1]);
    if (!version)
        return std::nullopt;
    return make(*id, *version, row[2]);
}

template <typename Make>
auto readInventoryPart(Row row, Make &&make)
    -> Made<Make, std::int64_t, std::string_view, std::int64_t, std::int64_t, bool, std::optional<std::string_view>>
{
    if (row.size() < 6)
        return std::nullopt;
    const auto inventory = integer(row[0]);
    if (!inventory)
        return std::nullopt;
    const auto color = integer(row[2]);
    if (!color)
        return std::nullopt;
    const auto quantity = integer(row[3]);
    if (!quantity)
        return std::nullopt;
    return make(*inventory, row[1], *color, *quantity, boolean(row[4]), optionalText(row[5]));
}

// inventory_sets and inventory_minifigs: inventory id, a number, a quantity.
template <typename Make>
auto readInventoryLine(Row row, Make &&make) -> Made<Make, std::int64_t, std::string_view, std::int64_t>
{
    if (row.size() < 3)
        return std::nullopt;
    const auto inventory = integer(row[0]);
    if (!inventory)
        return std::nullopt;
    const auto quantity = integer(row[2]);
    if (!quantity)
        return std::nullopt;
    return make(*inventory, row[1], *quantity);
}

} // namespace Ostrande::CSVRowFields
