/*
 * Binds each table's row rules from CSVRowFields to a maker that builds the record. The fields
 * that readX() hands over go, in its order, through owned() into the record's constructor. Views
 * become strings and optional views become optional strings, so the record outlives the row.
 * Integers, Booleans and relation types pass as they are.
 */
#include "Ostrande/CSVRowParsers.h"

#include "Ostrande/CSVRowFields_p.h"

#include <string>

namespace Ostrande::CSVRowParsers {

namespace {

// Field views to the record's owned values.
std::string owned(std::string_view text)
{
    return std::string(text);
}

std::optional<std::string> owned(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    return std::string(*text);
}

template <typename Value> Value owned(Value value)
{
    return value;
}

// One maker per record type. For example, the element row "100", "3001", "4", "" gives
// Element("100", "3001", 4, no value).
template <typename Record> constexpr auto makeRecord = [](auto... fields) { return Record(owned(fields)...); };

} // namespace

std::optional<Theme> parseTheme(Row row)
{
    return CSVRowFields::readTheme(row, makeRecord<Theme>);
}

std::optional<Color> parseColor(Row row)
{
    return CSVRowFields::readColor(row, makeRecord<Color>);
}

std::optional<PartCategory> parsePartCategory(Row row)
{
    return CSVRowFields::readPartCategory(row, makeRecord<PartCategory>);
}

std::optional<Part> parsePart(Row row)
{
    return CSVRowFields::readPart(row, makeRecord<Part>);
}

std::optional<PartRelationship> parsePartRelationship(Row row)
{
    return CSVRowFields::readPartRelationship(row, makeRecord<PartRelationship>);
}

std::optional<Element> parseElement(Row row)
{
    return CSVRowFields::readElement(row, makeRecord<Element>);
}

std::optional<Minifig> parseMinifig(Row row)
{
    return CSVRowFields::readMinifig(row, makeRecord<Minifig>);
}

std::optional<RebrickableSet> parseSet(Row row)
{
    return CSVRowFields::readSet(row, makeRecord<RebrickableSet>);
}

std::optional<Inventory> parseInventory(Row row)
{
    return CSVRowFields::readInventory(row, makeRecord<Inventory>);
}

std::optional<InventoryPart> parseInventoryPart(Row row)
{
    return CSVRowFields::readInventoryPart(row, makeRecord<InventoryPart>);
}

// Inventory sets and inventory minifigs share one rule set, so they read and drop rows alike.
std::optional<InventorySet> parseInventorySet(Row row)
{
    return CSVRowFields::readInventoryLine(row, makeRecord<InventorySet>);
}

std::optional<InventoryMinifig> parseInventoryMinifig(Row row)
{
    return CSVRowFields::readInventoryLine(row, makeRecord<InventoryMinifig>);
}

} // namespace Ostrande::CSVRowParsers
