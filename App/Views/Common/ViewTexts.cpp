#include "ViewTexts.h"

#include <KestrovaCore/SetNumberNormalizer.h>

#include <QLocale>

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

QString ownedPieceCount(qint64 pieces)
{
    //% "%1 pieces"
    return qtTrId("setList.pieceCount.%@").arg(groupedNumber(pieces));
}

QString catalogPieceCount(qint64 pieces)
{
    //% "%1 pieces"
    return qtTrId("catalog.pieceCount.%@").arg(groupedNumber(pieces));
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
