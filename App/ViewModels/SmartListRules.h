#pragma once

#include "Store/Predicate.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Kestrova::SmartListRules {

// The rules by which a copy belongs to the smart lists that judge more than one plain value: the list's store
// query (SetListViewModel::fetchRequest) and the sidebar's count of that list (SidebarCountsViewModel) both
// take them from here, so a badge and the list it opens always agree.
//
//   unknown acquisition / condition   the copy's value is absent or "unknown"
//   outdated pricing                  the catalog set has price guides, and one of them has no fetch date or
//                                     was fetched more than seven days (604,800 s) ago; exactly seven days is
//                                     not outdated

inline constexpr qint64 outdatedAfterMs = qint64(604800) * 1000;

bool isUnknown(const std::optional<QString> &raw);
// The same for an attribute of BrickSet in a store query.
Predicate isUnknown(const QString &attribute);

// Whether a guide fetched then (none: never) is outdated at `nowMs`.
bool isOutdated(const std::optional<qint64> &fetchedMs, qint64 nowMs);
// A copy whose catalog set has a guide outdated at `now`.
Predicate hasOutdatedPricing(const QDateTime &now);

} // namespace Kestrova::SmartListRules
