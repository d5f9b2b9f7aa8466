#pragma once

#include <KestrovaCore/Decimal.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Kestrova {

class CachedPriceGuide;

// What the price guide and the overview show of stored price guides, as texts and choices that the views
// only lay out. GUI thread only (it reads managed objects).
namespace PriceGuidePresentation {

// "bricklink" -> "BrickLink", "brickeconomy" -> "BrickEconomy", "rapidapi" -> "RapidAPI", "ebay" -> "eBay",
// "brickowl" -> "BrickOwl" (exact comparison); any other id capitalised word by word ("unknown" ->
// "Unknown", "my shop" -> "My Shop").
QString providerDisplayName(const QString &providerId);

// Condition and type of a guide, localised and joined by " · ": "New · Sold", "Used · Listed"; a
// "brickeconomy" guide is an "Estimated Value" whatever its guide type.
QString guideTitle(const CachedPriceGuide &guide);

// "+12.3%", "+0.0%", "-2.5%": one decimal, "+" for 0 and above.
QString formatGrowthPercent(const KestrovaCore::Decimal &percent);
// A growth shows as rising (green) when it is 0 or more.
bool isRising(const KestrovaCore::Decimal &percent);

// Whether a guide row shows its range around the average: both bounds present and not both equal to the
// average (numerically).
bool showsRange(const CachedPriceGuide &guide);

// The latest fetch date of the guides; none when no guide has one.
std::optional<QDateTime> latestFetchDate(const QList<CachedPriceGuide *> &guides);

// The guide whose growth rates and forecasts a group shows: the first "new" guide that has either, else the
// first guide of any condition that has either; null when none has.
CachedPriceGuide *trendSource(const QList<CachedPriceGuide *> &guides);

} // namespace PriceGuidePresentation

} // namespace Kestrova
