/*
 * Free functions that turn stored price guides into display text and choices: provider names,
 * guide titles, growth percentages, whether to show a range, the latest fetch date and the guide
 * whose trends a group shows. They only read the guides passed in and keep no state of their own.
 */
#include "PriceGuidePresentation.h"

#include "Models/CachedPriceGuide.h"

#include <QCoreApplication>
#include <QStringList>

namespace Kestrova::PriceGuidePresentation {

namespace {

bool isNew(const CachedPriceGuide &guide)
{
    // Exact comparison: any other condition value, including a different letter case, counts as
    // used in guideTitle and as not preferred in trendSource.
    return guide.conditionType() == QLatin1String("new");
}

bool hasTrends(const CachedPriceGuide &guide)
{
    return !guide.decodedForecasts().empty() || !guide.decodedGrowthRates().empty();
}

} // namespace

QString providerDisplayName(const QString &providerId)
{
    static const QList<std::pair<QString, QString>> known = {
        { QStringLiteral("bricklink"), QStringLiteral("BrickLink") },
        { QStringLiteral("brickeconomy"), QStringLiteral("BrickEconomy") },
        { QStringLiteral("rapidapi"), QStringLiteral("RapidAPI") },
        { QStringLiteral("ebay"), QStringLiteral("eBay") },
        { QStringLiteral("brickowl"), QStringLiteral("BrickOwl") },
    };
    // A case-sensitive linear scan, so "BrickLink" as an id misses this table and falls through to
    // the capitaliser.
    for (const auto &[id, name] : known)
        if (id == providerId)
            return name;
    // The fallback lowercases the whole id, then uppercases the first character after each
    // whitespace: "my SHOP" becomes "My Shop".
    QString result = providerId.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

QString guideTitle(const CachedPriceGuide &guide)
{
    const QString condition = isNew(guide) ?
                                           //% "New"
        qtTrId("priceGuide.condition.new")
                                           :
                                           //% "Used"
        qtTrId("priceGuide.condition.used");
    QString type;
    // The provider is checked before the guide type, so a brickeconomy guide is never titled Sold
    // or Listed.
    if (guide.providerName() == QStringLiteral("brickeconomy"))
        //% "Estimated Value"
        type = qtTrId("priceGuide.type.estimatedValue");
    else if (guide.guideType() == QLatin1String("sold"))
        //% "Sold"
        type = qtTrId("priceGuide.type.sold");
    else
        //% "Listed"
        type = qtTrId("priceGuide.type.listed");
    return condition + QStringLiteral(" \u00B7 ") + type;
}

QString formatGrowthPercent(const KestrovaCore::Decimal &percent)
{
    const double value = percent.toDouble();
    // The sign test uses the unrounded value, so -0.04 formats as "-0.0%" with no plus, while 0.04
    // becomes "+0.0%".
    return (value >= 0 ? QStringLiteral("+") : QString()) + QString::asprintf("%.1f", value) + u'%';
}

bool isRising(const KestrovaCore::Decimal &percent)
{
    return percent.toDouble() >= 0;
}

bool showsRange(const CachedPriceGuide &guide)
{
    const auto min = guide.minPrice();
    const auto max = guide.maxPrice();
    if (!min || !max)
        return false;
    const auto avg = guide.avgPrice();
    // The comparison uses <=> on the decimals, so it is numeric; with no average, two present
    // bounds always show. Example: min 5, max 5, avg 5 gives false; min 5, max 8, avg 6 gives
    // true.
    const bool allEqual = avg && (*min <=> *avg) == 0 && (*max <=> *avg) == 0;
    return !allEqual;
}

std::optional<QDateTime> latestFetchDate(const QList<CachedPriceGuide *> &guides)
{
    std::optional<QDateTime> latest;
    // The strict ">" keeps the earlier guide when two dates tie.
    for (const CachedPriceGuide *guide : guides)
        if (const auto date = guide->lastFetchDate(); date && (!latest || *date > *latest))
            latest = date;
    return latest;
}

CachedPriceGuide *trendSource(const QList<CachedPriceGuide *> &guides)
{
    // This first pass prefers a new guide; the second pass accepts any condition, in list order.
    for (CachedPriceGuide *guide : guides)
        if (isNew(*guide) && hasTrends(*guide))
            return guide;
    for (CachedPriceGuide *guide : guides)
        if (hasTrends(*guide))
            return guide;
    return nullptr;
}

} // namespace Kestrova::PriceGuidePresentation
