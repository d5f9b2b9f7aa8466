#pragma once

#include "CollectionModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace Kestrova {

// The facts of one set number, shared by all owned copies of it.
//
// The derived values below are computed from the current relationships on every read; nothing is cached.
// Texts compare exactly, by Unicode code point of their composed (NFC) form, not by a locale's collation;
// the order of elements that compare equal is not fixed.
class CatalogSet : public ManagedObject
{
    KESTROVA_ENTITY_CLASS(CatalogSet, KESTROVA_ENTITY_CatalogSet)

    // The stored guides of one provider (key "unknown" for guides without provider name).
    struct PriceGuideGroup
    {
        QString providerKey;
        QList<CachedPriceGuide *> guides;
    };

    // The latest "new" guide (any guide type); null when there is none.
    CachedPriceGuide *newPriceGuide() const;
    // The latest "used"/"sold" guide, else the latest "used" guide, else the latest guide of any condition;
    // null only when the set has no guides.
    CachedPriceGuide *usedPriceGuide() const;
    // The average price of usedPriceGuide(); none without that guide or its average.
    std::optional<KestrovaCore::Decimal> usedAveragePrice() const;
    // The guides grouped by provider, groups ascending by key, guides inside ascending by condition and then
    // guide type.
    QList<PriceGuideGroup> priceGuidesByProvider() const;
    // Every owned copy (trashed and disposed ones included), oldest dateAdded first.
    QList<BrickSet *> ownedCopies() const;
    // The booklet links except the "none" marker of a look-up that found nothing, ascending by description
    // (an absent description counts as the empty text).
    QList<CachedInstructionURL *> availableInstructions() const;
    // The order of availableInstructions(): a booklet comes first when this key of its description is less.
    static QByteArray instructionsOrderKey(const QString &descriptionText);

    // The guide with the strictly latest lastFetchDate (an absent date counts as the distant past); among
    // equal dates the first met stays. Null for an empty list.
    static CachedPriceGuide *latestPriceGuide(const QList<CachedPriceGuide *> &guides);
};

} // namespace Kestrova
