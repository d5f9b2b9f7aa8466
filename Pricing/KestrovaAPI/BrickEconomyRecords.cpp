// JSON readers of the BrickEconomy answer records.
#include "KestrovaAPI/BrickEconomyPriceEvent.h"
#include "KestrovaAPI/BrickEconomyResponse.h"
#include "KestrovaAPI/BrickEconomySet.h"
#include "KestrovaAPI/JSONReader.h"

namespace KestrovaAPI {

using nlohmann::json;

// A missing "date" or "value" fails the event with JSONDecodeError, and `where` places the event
// in the message.
BrickEconomyPriceEvent BrickEconomyPriceEvent::fromJSON(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    return { r.requiredString("date"), r.requiredDouble("value") };
}

// Every member is read under its wire name as optional, so an empty object yields a set with no
// values.
BrickEconomySet BrickEconomySet::fromJSON(const json &value, const std::string &where)
{
    const JSONReader r(value, where);
    BrickEconomySet s;
    s.setNumber = r.optionalString("set_number");
    s.name = r.optionalString("name");
    s.theme = r.optionalString("theme");
    s.subtheme = r.optionalString("subtheme");
    s.year = r.optionalInt64("year");
    s.retired = r.optionalBool("retired");
    s.piecesCount = r.optionalInt64("pieces_count");
    s.minifigsCount = r.optionalInt64("minifigs_count");
    s.minifigs = r.optionalStringArray("minifigs");
    s.availability = r.optionalString("availability");
    s.retailPriceUs = r.optionalDouble("retail_price_us");
    s.retailPriceUk = r.optionalDouble("retail_price_uk");
    s.retailPriceCa = r.optionalDouble("retail_price_ca");
    s.retailPriceEu = r.optionalDouble("retail_price_eu");
    s.retailPriceAu = r.optionalDouble("retail_price_au");
    s.ean = r.optionalString("ean");
    s.upc = r.optionalString("upc");
    s.releasedDate = r.optionalString("released_date");
    s.retiredDate = r.optionalString("retired_date");
    s.currentValueNew = r.optionalDouble("current_value_new");
    s.currentValueUsed = r.optionalDouble("current_value_used");
    s.currentValueUsedLow = r.optionalDouble("current_value_used_low");
    s.currentValueUsedHigh = r.optionalDouble("current_value_used_high");
    s.forecastValueNew2Years = r.optionalDouble("forecast_value_new_2_years");
    s.forecastValueNew5Years = r.optionalDouble("forecast_value_new_5_years");
    // The wire name "rolling_growth_lastyear" has no underscore between "last" and "year", unlike
    // "rolling_growth_12_months".
    s.rollingGrowthLastyear = r.optionalDouble("rolling_growth_lastyear");
    s.rollingGrowth12Months = r.optionalDouble("rolling_growth_12_months");
    // Each element is read with BrickEconomyPriceEvent::fromJSON, so one malformed event fails the
    // whole set record.
    s.priceEventsNew = r.optionalArray("price_events_new", BrickEconomyPriceEvent::fromJSON);
    s.priceEventsUsed = r.optionalArray("price_events_used", BrickEconomyPriceEvent::fromJSON);
    s.currency = r.optionalString("currency");
    return s;
}

// The top level gets an empty location, and the record gets "data" as its `where`, so nested
// messages start with that name.
BrickEconomyResponse BrickEconomyResponse::fromJSON(const json &value)
{
    const JSONReader r(value, {});
    return { BrickEconomySet::fromJSON(r.required("data"), "data") };
}

} // namespace KestrovaAPI
