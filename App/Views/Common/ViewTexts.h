#pragma once

#include <QString>

// Texts the views build from numbers and data, in one place so that every view words them alike.
// Numbers of pieces are grouped for the user's locale; years are plain digits; set numbers drop a
// trailing "-1".
namespace Kestrova::ViewTexts {

QString groupedNumber(qint64 value);
QString displayNumber(const QString &setNumber);
QString year(qint64 year);

// "setList.pieceCount.%@", "catalog.pieceCount.%@" and "catalog.detail.pieces %@" with the grouped count,
// in the singular for one piece.
QString ownedPieceCount(qint64 pieces);
QString catalogPieceCount(qint64 pieces);
QString catalogDetailPieceCount(qint64 pieces);
QString overviewPieceCount(qint64 pieces);
// "setList.copyCount.%lld" and its accessibility label "accessibility.copyCount.%lld".
QString copyCount(qint64 copies);
QString copyCountAccessibility(qint64 copies);
// The accessibility labels of a tile's favourite star and in-collection mark.
QString favoritedAccessibility();
QString inCollectionAccessibility();

// The separator of a tile's detail line (a middle dot).
inline const QString detailSeparator = QStringLiteral("\u00B7");

} // namespace Kestrova::ViewTexts
