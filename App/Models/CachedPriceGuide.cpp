/*
 * Converts a price result from the API into a stored guide, and reads the guide's JSON list
 * attributes back. make() copies the plain fields, clamps the sold count into the integer32
 * attribute, turns the fetch time into a UTC date, and encodes non-empty lists through encoded().
 * The two decode methods go through decodedList(), which turns absent or undecodable text into an
 * empty list.
 */
#include "CachedPriceGuide.h"

#include "CatalogSet.h"

#include <KestrovaAPI/PriceResult.h>
#include <KestrovaAPI/PriceResultJSON.h>
#include <Store/Context.h>

#include <QDateTime>

#include <algorithm>
#include <exception>
#include <limits>

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY CachedPriceGuide
KESTROVA_ENTITY_DEFINITIONS(CachedPriceGuide, KESTROVA_ENTITY_CachedPriceGuide, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

namespace {

qint32 clampedToInt32(std::int64_t count)
{
    // Example: a count of 3,000,000,000 is stored as 2,147,483,647, and a count below the 32-bit
    // minimum becomes that minimum.
    return qint32(
        std::clamp<std::int64_t>(count, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// The JSON text the encoder makes of a list; none when it fails (a period that is not UTF-8).
template <typename List, typename Encode> std::optional<QString> encoded(const List &list, Encode encode)
{
    try {
        return QString::fromStdString(encode(list));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The list stored in a JSON attribute; empty when absent or not decodable.
template <typename Record>
std::vector<Record> decodedList(
    const std::optional<QString> &text, std::optional<std::vector<Record>> (*decode)(std::string_view))
{
    if (!text)
        return {};
    return decode(text->toStdString()).value_or(std::vector<Record> {});
}

} // namespace

CachedPriceGuide *CachedPriceGuide::make(const KestrovaAPI::PriceResult &result, CatalogSet *set, Context &context)
{
    auto *guide = context.insert<CachedPriceGuide>();
    guide->setConditionTypeValue(result.condition);
    guide->setGuideTypeValue(result.guideType);
    guide->setAvgPrice(result.avgPrice);
    guide->setMinPrice(result.minPrice);
    guide->setMaxPrice(result.maxPrice);
    guide->setQuantitySold(clampedToInt32(result.quantitySold.value_or(0)));
    guide->setCurrency(QString::fromStdString(result.currency));
    guide->setProviderName(QString::fromStdString(result.providerName));
    // duration_cast truncates any sub-millisecond part of the fetch time toward zero.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(result.fetchDate.time_since_epoch());
    guide->setLastFetchDate(QDateTime::fromMSecsSinceEpoch(sinceEpoch.count(), Qt::UTC));
    // With an empty list the JSON attribute is never set, and decoding it later yields an empty
    // list.
    if (!result.forecasts.empty())
        guide->setForecastsJSON(encoded(result.forecasts, KestrovaAPI::encodeForecasts));
    if (!result.growthRates.empty())
        guide->setGrowthRatesJSON(encoded(result.growthRates, KestrovaAPI::encodeGrowthRates));
    guide->setCatalogSet(set);
    return guide;
}

std::vector<KestrovaAPI::PriceForecast> CachedPriceGuide::decodedForecasts() const
{
    return decodedList(forecastsJSON(), KestrovaAPI::decodeForecasts);
}

std::vector<KestrovaAPI::PriceGrowthRate> CachedPriceGuide::decodedGrowthRates() const
{
    return decodedList(growthRatesJSON(), KestrovaAPI::decodeGrowthRates);
}

} // namespace Kestrova
