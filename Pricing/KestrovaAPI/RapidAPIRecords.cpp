// JSON readers of the RapidAPI price table.
#include "KestrovaAPI/JSONReader.h"
#include "KestrovaAPI/RapidAPISetPrice.h"

namespace KestrovaAPI {

using nlohmann::json;

// Reads the members in a fixed order through JSONReader, and each required read throws, so the
// first member that is missing or of the wrong type stops the whole row. The integer lambda passes
// the member's own path, so an error names the member under `where` and not just the row.
RapidAPISetPrice RapidAPISetPrice::fromJSON(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    const auto integer = [&r](const char *key) { return JSONReader::toInt64(r.required(key), r.memberPath(key)); };
    RapidAPISetPrice row;
    row.setNumber = r.requiredString("set_number");
    row.setName = r.requiredString("set_name");
    row.setYear = integer("set_year");
    row.priceNew = r.requiredString("price_new");
    row.soldSetsNew = integer("sold_sets_new");
    row.priceUsed = r.requiredString("price_used");
    row.soldSetsUsed = integer("sold_sets_used");
    return row;
}

RapidAPIPriceTable RapidAPIPriceTable::fromJSON(const json &value)
{
    // A body that is not an array is refused before any row is read; "table" is the name the error
    // carries.
    JSONReader::expectArray(value, "table");
    RapidAPIPriceTable table;
    table.rows.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        table.rows.push_back(RapidAPISetPrice::fromJSON(value[i], "[" + std::to_string(i) + "]"));
    return table;
}

} // namespace KestrovaAPI
