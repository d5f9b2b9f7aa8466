#include "ViewTexts.h"

#include <KestrovaCore/SetNumberNormalizer.h>

#include <QLocale>

#include <algorithm>
#include <limits>

namespace Kestrova::ViewTexts {

QString groupedNumber(qint64 value)
{
    return QLocale().toString(value);
}

QString displayNumber(const QString &setNumber)
{
    return QString::fromStdString(KestrovaCore::SetNumberNormalizer::displayNumber(setNumber.toStdString()));
}

QString year(qint64 year)
{
    return QString::number(year);
}

namespace {

// The count that picks a text's plural form; the shown number is the value itself, grouped.
int pluralCount(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

QString ownedPieceCount(qint64 pieces)
{
    //% "%1 piece(s)"
    return qtTrId("setList.pieceCount.%@", pluralCount(pieces)).arg(groupedNumber(pieces));
}

QString catalogPieceCount(qint64 pieces)
{
    //% "%1 piece(s)"
    return qtTrId("catalog.pieceCount.%@", pluralCount(pieces)).arg(groupedNumber(pieces));
}

QString catalogDetailPieceCount(qint64 pieces)
{
    //% "%1 piece(s)"
    return qtTrId("catalog.detail.pieces %@", pluralCount(pieces)).arg(groupedNumber(pieces));
}

QString overviewPieceCount(qint64 pieces)
{
    //% "%1 piece(s)"
    return qtTrId("detail.overview.pieceCount.%@", pluralCount(pieces)).arg(groupedNumber(pieces));
}

QString copyCount(qint64 copies)
{
    //% "%1 copies"
    return qtTrId("setList.copyCount.%lld").arg(copies);
}

QString copyCountAccessibility(qint64 copies)
{
    //: VoiceOver label for number of copies owned
    //% "%1 copies owned"
    return qtTrId("accessibility.copyCount.%lld").arg(copies);
}

QString favoritedAccessibility()
{
    //: VoiceOver label for favorite star indicator
    //% "Favorite"
    return qtTrId("accessibility.favorited");
}

QString inCollectionAccessibility()
{
    //: VoiceOver label indicating set is in user's collection
    //% "In collection"
    return qtTrId("accessibility.inCollection");
}

} // namespace Kestrova::ViewTexts
