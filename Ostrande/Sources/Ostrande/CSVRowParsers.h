#pragma once

#include "Ostrande/Color.h"
#include "Ostrande/Element.h"
#include "Ostrande/Inventory.h"
#include "Ostrande/InventoryMinifig.h"
#include "Ostrande/InventoryPart.h"
#include "Ostrande/InventorySet.h"
#include "Ostrande/Minifig.h"
#include "Ostrande/Part.h"
#include "Ostrande/PartCategory.h"
#include "Ostrande/PartRelationship.h"
#include "Ostrande/RebrickableSet.h"
#include "Ostrande/Theme.h"

#include <optional>
#include <span>
#include <string_view>

namespace Ostrande {

// One function per dump table: a data row (fields by position, as CSVParser or
// CSVFileReader deliver them) to that table's record, or no record when the
// row is unusable. Nothing is reported for a dropped row. Rules per field:
//   text              taken as it is (not trimmed, may be empty)
//   required integer  [+|-]digits, 64-bit; anything else drops the row
//   optional integer  read the same way; anything else gives no value
//   Boolean           true only for "True" or "t"
//   optional text     no value when empty
//   relation type     exactly one of P R B M T A; anything else drops the row
// A row with fewer fields than the table's fewest is dropped; fields after the
// last one read are ignored. Pure functions, callable from any thread.
namespace CSVRowParsers {

using Row = std::span<const std::string_view>;

std::optional<Theme> parseTheme(Row row); // id, name, parent_id?
std::optional<Color> parseColor(Row row); // id, name, rgb, is_trans
std::optional<PartCategory> parsePartCategory(Row row); // id, name
std::optional<Part> parsePart(Row row); // part_num, name, part_cat_id, part_material
std::optional<PartRelationship> parsePartRelationship(Row row); // rel_type, child, parent
std::optional<Element> parseElement(Row row); // element_id, part_num, color_id, [design_id?]
std::optional<Minifig> parseMinifig(Row row); // fig_num, name, num_parts, img_url?
std::optional<RebrickableSet> parseSet(Row row); // set_num, name, year, theme_id, num_parts, img_url?
std::optional<Inventory> parseInventory(Row row); // id, version, set_num
std::optional<InventoryPart> parseInventoryPart(Row row); // inventory_id, part_num, color_id, quantity,
                                                          // is_spare, img_url?
std::optional<InventorySet> parseInventorySet(Row row); // inventory_id, set_num, quantity
std::optional<InventoryMinifig> parseInventoryMinifig(Row row); // inventory_id, fig_num, quantity

} // namespace CSVRowParsers

} // namespace Ostrande
