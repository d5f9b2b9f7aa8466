/*
 * Converts a result's forecast and growth-rate lists to and from compact JSON text through one
 * template pair, which is given the amount's JSON key and a pointer to the record's Decimal
 * member. Amounts pass through double in both directions. Decoding yields either every record or
 * none.
 */
#include "KestrovaAPI/PriceResultJSON.h"

#include "KestrovaAPI/JSONReader.h"

namespace KestrovaAPI {

using KestrovaCore::Decimal;
using nlohmann::json;

namespace {

// A labelled amount: the period text and the amount under `amountKey`.
template <typename Record>
std::string encodeLabelled(const std::vector<Record> &records, const char *amountKey, Decimal Record::*amount)
{
    // An empty list encodes as "[]"; the forecast {"2 Years", 120.5} becomes [{"period":"2
    // Years","value":120.5}].
    json array = json::array();
    for (const Record &r : records)
        array.push_back({ { "period", r.period }, { amountKey, (r.*amount).toDouble() } });
    return array.dump();
}

template <typename Record>
std::optional<std::vector<Record>> decodeLabelled(std::string_view text, const char *amountKey, Decimal Record::*amount)
{
    try {
        const json array = parseJSON(text);
        JSONReader::expectArray(array, "(root)");
        std::vector<Record> out;
        for (const json &element : array) {
            const JSONReader r(element, "element");
            Record record;
            record.period = r.requiredString("period");
            // A JSON error, a JSONDecodeError from the reader, or an amount that
            // Decimal::fromDouble refuses discards every record already read, so a caller never
            // gets a partial list.
            const auto value = Decimal::fromDouble(r.requiredDouble(amountKey));
            if (!value)
                return std::nullopt;
            record.*amount = *value;
            out.push_back(std::move(record));
        }
        // An empty array gives an empty list, not a missing value.
        return out;
    } catch (const json::exception &) {
        return std::nullopt;
    } catch (const JSONDecodeError &) {
        return std::nullopt;
    }
}

} // namespace

std::string encodeForecasts(const std::vector<PriceForecast> &forecasts)
{
    return encodeLabelled(forecasts, "value", &PriceForecast::value);
}

std::optional<std::vector<PriceForecast>> decodeForecasts(std::string_view text)
{
    return decodeLabelled(text, "value", &PriceForecast::value);
}

std::string encodeGrowthRates(const std::vector<PriceGrowthRate> &growthRates)
{
    return encodeLabelled(growthRates, "percent", &PriceGrowthRate::percent);
}

std::optional<std::vector<PriceGrowthRate>> decodeGrowthRates(std::string_view text)
{
    return decodeLabelled(text, "percent", &PriceGrowthRate::percent);
}

} // namespace KestrovaAPI
