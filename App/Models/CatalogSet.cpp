/*
 * Derives read-only views of a catalog set from its relationships: the guide to show for new and
 * for used condition, guides grouped by provider, owned copies by date, and booklets with real
 * links. The filters share guidesWhere, which keeps input order, and latestPriceGuide, which picks
 * one guide from the result. Every text ordering goes through codePointKey, so provider,
 * condition, guide type and description all sort by the same rule.
 */
#include "CatalogSet.h"

#include "BrickSet.h"
#include "CachedInstructionURL.h"
#include "CachedPriceGuide.h"
#include "CatalogSetPart.h"

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <limits>

namespace Kestrova {

#define KESTROVA_CURRENT_ENTITY CatalogSet
KESTROVA_ENTITY_DEFINITIONS(CatalogSet, KESTROVA_ENTITY_CatalogSet, CollectionModel::model)
#undef KESTROVA_CURRENT_ENTITY

namespace {

// The group key for guides whose providerName is absent; a provider actually named "unknown" lands
// in the same group.
const QString kUnknownProvider = QStringLiteral("unknown");
const QString kNoBookletMarker = QStringLiteral("none");
const QString kNewCondition = QStringLiteral("new");
const QString kUsedCondition = QStringLiteral("used");
const QString kSoldGuide = QStringLiteral("sold");

// Code-point order of the composed text: UTF-8 bytes compare in code-point order (UTF-16 units do not
// above the surrogate range).
QByteArray codePointKey(const QString &text)
{
    // Example: "e" followed by a combining acute accent and the single code point é become the
    // same bytes, so they compare equal.
    return text.normalized(QString::NormalizationForm_C).toUtf8();
}

QList<CachedPriceGuide *> guidesWhere(
    const QList<CachedPriceGuide *> &guides, const std::function<bool(const CachedPriceGuide *)> &keep)
{
    // Keeps the input order, which latestPriceGuide relies on for its rule that the first guide
    // met wins a tie.
    QList<CachedPriceGuide *> kept;
    std::copy_if(guides.begin(), guides.end(), std::back_inserter(kept), keep);
    return kept;
}

bool hasCondition(const CachedPriceGuide *guide, const QString &condition)
{
    return guide->conditionType() == condition;
}

} // namespace

CachedPriceGuide *CatalogSet::latestPriceGuide(const QList<CachedPriceGuide *> &guides)
{
    CachedPriceGuide *latest = nullptr;
    qint64 latestMs = std::numeric_limits<qint64>::min();
    for (CachedPriceGuide *guide : guides) {
        const auto date = guide->lastFetchDate();
        // An absent date maps to the same minimum the search starts from, so it never beats a
        // dated guide; the !latest test still takes the first guide when every date is absent.
        // Example: dates [absent, 5, 5] pick the second guide, because the third is not strictly
        // later.
        const qint64 ms = date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        if (!latest || ms > latestMs) {
            latest = guide;
            latestMs = ms;
        }
    }
    return latest;
}

CachedPriceGuide *CatalogSet::newPriceGuide() const
{
    return latestPriceGuide(
        guidesWhere(cachedPriceGuides(), [](const CachedPriceGuide *g) { return hasCondition(g, kNewCondition); }));
}

CachedPriceGuide *CatalogSet::usedPriceGuide() const
{
    const QList<CachedPriceGuide *> all = cachedPriceGuides();
    const QList<CachedPriceGuide *> used
        = guidesWhere(all, [](const CachedPriceGuide *g) { return hasCondition(g, kUsedCondition); });
    // Example: a set with only a "new"/"sold" guide and no "used" ones gets that new guide from
    // the last fallback, so callers may receive a guide of the other condition.
    if (auto *sold
        = latestPriceGuide(guidesWhere(used, [](const CachedPriceGuide *g) { return g->guideType() == kSoldGuide; })))
        return sold;
    if (auto *anyUsed = latestPriceGuide(used))
        return anyUsed;
    return latestPriceGuide(all);
}

std::optional<KestrovaCore::Decimal> CatalogSet::usedAveragePrice() const
{
    const CachedPriceGuide *guide = usedPriceGuide();
    return guide ? guide->avgPrice() : std::nullopt;
}

QList<CatalogSet::PriceGuideGroup> CatalogSet::priceGuidesByProvider() const
{
    QList<PriceGuideGroup> groups;
    for (CachedPriceGuide *guide : cachedPriceGuides()) {
        // Groups are found by a linear scan and created in first-seen order; the sort below then
        // fixes their order by key.
        const QString key = guide->providerName().value_or(kUnknownProvider);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.providerKey == key; });
        if (group == groups.end())
            groups.append({ key, { guide } });
        else
            group->guides.append(guide);
    }
    for (PriceGuideGroup &group : groups) {
        std::sort(group.guides.begin(), group.guides.end(), [](const CachedPriceGuide *a, const CachedPriceGuide *b) {
            // Keys are recomputed on every comparison, so both texts are normalised and encoded
            // each time.
            const QByteArray conditionA = codePointKey(a->conditionType());
            const QByteArray conditionB = codePointKey(b->conditionType());
            if (conditionA != conditionB)
                return conditionA < conditionB;
            return codePointKey(a->guideType()) < codePointKey(b->guideType());
        });
    }
    std::sort(groups.begin(), groups.end(), [](const PriceGuideGroup &a, const PriceGuideGroup &b) {
        return codePointKey(a.providerKey) < codePointKey(b.providerKey);
    });
    return groups;
}

QList<BrickSet *> CatalogSet::ownedCopies() const
{
    QList<BrickSet *> copies = brickSets();
    // stable_sort keeps copies with equal dateAdded in the order brickSets() returned them.
    std::stable_sort(copies.begin(), copies.end(),
        [](const BrickSet *a, const BrickSet *b) { return a->dateAdded() < b->dateAdded(); });
    return copies;
}

QList<CachedInstructionURL *> CatalogSet::availableInstructions() const
{
    QList<CachedInstructionURL *> booklets;
    for (CachedInstructionURL *booklet : cachedInstructions()) {
        if (booklet->pdfURL() != kNoBookletMarker)
            booklets.append(booklet);
    }
    std::sort(booklets.begin(), booklets.end(), [](const CachedInstructionURL *a, const CachedInstructionURL *b) {
        // An absent description becomes the empty key, which is less than any non-empty key, so
        // such booklets sort first.
        return instructionsOrderKey(a->descriptionText().value_or(QString()))
            < instructionsOrderKey(b->descriptionText().value_or(QString()));
    });
    return booklets;
}

QByteArray CatalogSet::instructionsOrderKey(const QString &descriptionText)
{
    return codePointKey(descriptionText);
}

} // namespace Kestrova
