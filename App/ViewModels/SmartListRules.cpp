/*
 * Applies the smart list rules twice: once to plain values and once as store predicates built from
 * key paths. Both forms use the same "unknown" text and the same outdatedAfterMs cutoff.
 */
#include "SmartListRules.h"

#include "Store/KeyPath.h"

namespace Kestrova::SmartListRules {

namespace {

QString unknownValue()
{
    return QStringLiteral("unknown");
}

} // namespace

bool isUnknown(const std::optional<QString> &raw)
{
    return !raw || *raw == unknownValue();
}

Predicate isUnknown(const QString &attribute)
{
    return key(attribute) == unknownValue() || key(attribute) == nullptr;
}

bool isOutdated(const std::optional<qint64> &fetchedMs, qint64 nowMs)
{
    // A guide fetched exactly 604,800,000 ms before now gives a difference equal to the cutoff, so
    // it is not outdated; one millisecond older is.
    return !fetchedMs || nowMs - *fetchedMs > outdatedAfterMs;
}

Predicate hasOutdatedPricing(const QDateTime &now)
{
    const QString fetched = QStringLiteral("catalogSet.cachedPriceGuides.lastFetchDate");
    return count(QStringLiteral("catalogSet.cachedPriceGuides")) > 0
        && (any(fetched) < now.addMSecs(-outdatedAfterMs) || any(fetched) == nullptr);
}

} // namespace Kestrova::SmartListRules
