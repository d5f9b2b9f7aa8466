/*
 * Paints one set as a rounded grid tile: a 4:3 image block with an owned check or copy-count
 * capsule in its top-right corner, then a name of up to two lines, then a caption line of set
 * number, year and piece count with an optional star. The cell width set through setCellWidth
 * drives both sizeHint and paint, through tileWidth and tileHeight, so every tile has the same
 * size. Selection comes from the predicate given to setSelectionTest, not from option.state; with
 * none set, no tile paints as selected. Images are looked up in the TileImageCache on each paint,
 * and the result is ready, loading (a spinner at the cache's spinnerPhase) or failed.
 */
#include "SetTileDelegate.h"

#include "TileImageCache.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextLines.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/ViewTexts.h"

#include <ViewModels/SetTableModel.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace Kestrova {

namespace {

constexpr qreal kTileRadius = 12;
constexpr qreal kImageRadius = 8;
constexpr qreal kImageInset = 8;
constexpr qreal kBlockSpacing = 8;
constexpr qreal kTextSpacing = 4;
constexpr qreal kMarkMargin = 6;
// Between a tile's edge and its focus ring (within the spacing around the tile).
constexpr qreal kFocusRingGap = 4;

using Role = SetTableModel::Role;

// lineSpacing includes the font's leading. tileHeight reserves lines in this unit and drawWrapped
// advances by it, so the reserved and the drawn heights agree.
qreal lineHeight(const QFont &font)
{
    return QFontMetricsF(font).lineSpacing();
}

// Lays the text out in at most `maxLines` lines of the rectangle's width, the last one elided; returns
// the number of lines drawn.
int drawWrapped(QPainter *painter, const QRectF &rect, const QString &text, const QFont &font, int maxLines)
{
    const QFontMetricsF metrics(font);
    // Each returned line gets a box one lineSpacing high, stacked from the rectangle's top.
    const QStringList lines = TextLines::wrapped(text, font, rect.width(), maxLines);
    painter->setFont(font);
    qreal y = rect.top();
    for (const QString &line : lines) {
        painter->drawText(QRectF(rect.left(), y, rect.width(), metrics.lineSpacing()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
    return int(lines.size());
}

} // namespace

SetTileDelegate::SetTileDelegate(PieceCountText pieceCountText, TileImageCache &images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_pieceCountText(std::move(pieceCountText))
    , m_images(images)
{
}

void SetTileDelegate::setSelectionTest(std::function<bool(const QModelIndex &)> isSelected)
{
    m_isSelected = std::move(isSelected);
}

void SetTileDelegate::setCellWidth(int width)
{
    // A narrower cell is widened to the least tile plus its spacing, so tileWidth never falls
    // below minimumTileWidth.
    m_cellWidth = qMax(width, minimumTileWidth + tileSpacing);
}

int SetTileDelegate::tileWidth() const
{
    // The cell less the spacing, capped at maximumTileWidth. paint centres a capped tile in a
    // wider cell.
    return qMin(maximumTileWidth, m_cellWidth - tileSpacing);
}

int SetTileDelegate::tileHeight() const
{
    // The image width is the tile less padding on both sides, the same width paint gives the image
    // block, so both heights match.
    const qreal imageWidth = tileWidth() - 2 * tilePadding;
    // Two headline lines are always reserved, even for a one-line name, so that all tiles are
    // equally tall. qCeil rounds the fractional sum up.
    const qreal height = 2 * tilePadding + imageWidth * 3 / 4 + kBlockSpacing + 2 * lineHeight(ViewStyle::headline())
        + kTextSpacing + lineHeight(ViewStyle::caption());
    return qCeil(height);
}

QSize SetTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The index is ignored: each row is one tile high plus the spacing, and paint places half of
    // that spacing above the tile.
    return QSize(m_cellWidth, tileHeight() + tileSpacing);
}

QString SetTileDelegate::detailText(const QModelIndex &index) const
{
    const QString separator = QLatin1Char(' ') + ViewTexts::detailSeparator + QLatin1Char(' ');
    // Without a piece-count formatter the piece part is an empty string.
    const QString pieces
        = m_pieceCountText ? m_pieceCountText(index.data(Role::PieceCountRole).toLongLong()) : QString();
    return ViewTexts::displayNumber(index.data(Role::SetNumberRole).toString()) + separator
        + ViewTexts::year(index.data(Role::YearRole).toLongLong()) + separator + pieces;
}

QString SetTileDelegate::badgeText(const QModelIndex &index) const
{
    const qint64 copies = index.data(Role::CopyCountRole).toLongLong();
    // One copy, or none, gives an empty string, and paintMark then draws no capsule.
    return copies >= 2 ? ViewTexts::copyCount(copies) : QString();
}

QString SetTileDelegate::accessibleText(const QModelIndex &index) const
{
    QStringList parts
        = { index.data(Role::NameRole).toString(), ViewTexts::displayNumber(index.data(Role::SetNumberRole).toString()),
              ViewTexts::year(index.data(Role::YearRole).toLongLong()) };
    if (m_pieceCountText)
        parts.append(m_pieceCountText(index.data(Role::PieceCountRole).toLongLong()));
    if (index.data(Role::IsFavoriteRole).toBool())
        parts.append(ViewTexts::favoritedAccessibility());
    if (index.data(Role::IsOwnedRole).toBool())
        parts.append(ViewTexts::inCollectionAccessibility());
    if (const qint64 copies = index.data(Role::CopyCountRole).toLongLong(); copies >= 2)
        parts.append(ViewTexts::copyCountAccessibility(copies));
    // This drops empty parts, such as a piece count with no formatter, so the join leaves no
    // doubled ", ".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

void SetTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette &palette = option.palette;
    const int width = tileWidth();
    // The tile is centred across the cell and sits half the spacing below the cell's top.
    const QRectF tile(option.rect.left() + (option.rect.width() - width) / 2.0, option.rect.top() + tileSpacing / 2.0,
        width, tileHeight());
    const bool selected = m_isSelected && m_isSelected(index);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    // The path is inset by one point, so the 2-point selected outline stays inside the tile's
    // rectangle.
    background.addRoundedRect(tile.adjusted(1, 1, -1, -1), kTileRadius, kTileRadius);
    if (selected) {
        QColor fill = ViewStyle::accent(palette);
        fill.setAlphaF(0.10);
        painter->fillPath(background, fill);
        painter->setPen(QPen(ViewStyle::accent(palette), 2));
        painter->drawPath(background);
    } else {
        painter->fillPath(background, ViewStyle::controlBackground(palette));
        QColor hairline = palette.color(QPalette::WindowText);
        hairline.setAlphaF(0.08);
        painter->setPen(QPen(hairline, 1));
        painter->drawPath(background);
    }

    // inner.width() equals tileWidth less twice tilePadding, as in tileHeight. An inner width of
    // 160 gives a block 120 high.
    const QRectF inner = tile.adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    const QRectF block(inner.topLeft(), QSizeF(inner.width(), inner.width() * 3 / 4));
    paintImageBlock(painter, block, index, palette);
    paintMark(painter, block, index, palette);
    // The text area runs from the spacing below the image block to the bottom of the padded area.
    paintTexts(painter,
        QRectF(inner.left(), block.bottom() + kBlockSpacing, inner.width(),
            inner.bottom() - block.bottom() - kBlockSpacing),
        index, palette);
    painter->restore();
    // Keyboard focus: a ring around the tile, clear of the selected tile's outline.
    if (option.state & QStyle::State_HasFocus) {
        constexpr qreal gap = kFocusRingGap;
        // The ring's radius grows by the gap it adds on each side, so its curve keeps parallel to
        // the tile's corners.
        ViewStyle::paintFocusRing(painter, tile.adjusted(-gap, -gap, gap, gap), kTileRadius + gap, palette);
    }
}

QRectF SetTileDelegate::paintImageBlock(
    QPainter *painter, const QRectF &block, const QModelIndex &index, const QPalette &palette) const
{
    QPainterPath clip;
    clip.addRoundedRect(block, kImageRadius, kImageRadius);
    // The rounded fill is the backdrop behind a smaller pixmap and behind the placeholders. The
    // same path clips the image.
    painter->fillPath(clip, ViewStyle::quaternaryFill(palette));

    const QVariant url = index.data(Role::ImageURLRole);
    // The cache is asked for the block inset by 8 points on each side. The pixmap it returns is
    // centred by its device-independent size, so an image of another aspect still sits in the
    // middle.
    const QRectF imageArea = block.adjusted(kImageInset, kImageInset, -kImageInset, -kImageInset);
    const QRectF symbolArea(block.center() - QPointF(20, 20), QSizeF(40, 40));
    // No URL draws the same photo symbol as a failed load.
    if (!url.isValid() || url.toString().isEmpty()) {
        Symbols::paint(painter, symbolArea, QStringLiteral("photo"), ViewStyle::secondaryText(palette));
        return imageArea;
    }
    QPixmap pixmap;
    // Without a paint device the ratio falls back to 1, so the cache always gets a scale.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    switch (m_images.lookup(url.toString(), imageArea.size().toSize(), ratio, &pixmap)) {
    case TileImageCache::Status::ready: {
        const QSizeF size = pixmap.deviceIndependentSize();
        const QRectF target(imageArea.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter->save();
        painter->setClipPath(clip);
        painter->drawPixmap(target.topLeft(), pixmap);
        painter->restore();
        break;
    }
    case TileImageCache::Status::loading:
        // A 22 by 22 spinner is centred on the block. It only moves when the view repaints.
        paintSpinner(painter, QRectF(block.center() - QPointF(11, 11), QSizeF(22, 22)), m_images.spinnerPhase(),
            ViewStyle::secondaryText(palette));
        break;
    case TileImageCache::Status::failed:
        Symbols::paint(painter, symbolArea, QStringLiteral("photo"), ViewStyle::secondaryText(palette));
        break;
    }
    return imageArea;
}

void SetTileDelegate::paintMark(
    QPainter *painter, const QRectF &block, const QModelIndex &index, const QPalette &palette) const
{
    // Ownership comes first: an owned tile shows the check and never the copy count. The white
    // disc, inset by a point, fills the symbol's circle behind the check.
    if (index.data(Role::IsOwnedRole).toBool()) {
        const qreal side = QFontMetricsF(ViewStyle::caption()).height();
        const QRectF mark(block.right() - kMarkMargin - side, block.top() + kMarkMargin, side, side);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawEllipse(mark.adjusted(1, 1, -1, -1));
        Symbols::paint(painter, mark, QStringLiteral("checkmark.circle.fill"), ViewStyle::green());
        return;
    }
    const QString badge = badgeText(index);
    if (badge.isEmpty())
        return;
    QFont font = ViewStyle::caption();
    font.setBold(true);
    const QFontMetricsF metrics(font);
    // Six points of room are kept on each side of the text and two above and below. A radius of
    // half the height gives round ends, and the capsule is right-aligned kMarkMargin from the
    // block's corner.
    const QSizeF size(metrics.horizontalAdvance(badge) + 12, metrics.height() + 4);
    const QRectF capsule(
        block.right() - kMarkMargin - size.width(), block.top() + kMarkMargin, size.width(), size.height());
    QColor material = palette.color(QPalette::Base);
    material.setAlphaF(0.92);
    QColor edge = palette.color(QPalette::WindowText);
    edge.setAlphaF(0.12);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(material);
    painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter->setFont(font);
    painter->setPen(palette.color(QPalette::WindowText));
    painter->drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, badge);
}

void SetTileDelegate::paintTexts(
    QPainter *painter, const QRectF &area, const QModelIndex &index, const QPalette &palette) const
{
    const QFont headline = ViewStyle::headline();
    const QFont caption = ViewStyle::caption();
    painter->setPen(palette.color(QPalette::WindowText));
    const int nameLines = drawWrapped(painter, QRectF(area.left(), area.top(), area.width(), 2 * lineHeight(headline)),
        index.data(Role::NameRole).toString(), headline, 2);
    // A name that draws no line still counts as one. A one-line name lifts the caption by one
    // headline line and leaves the reserved room at the bottom.
    const qreal nameHeight = qMax(1, nameLines) * lineHeight(headline);

    const QFontMetricsF metrics(caption);
    const QRectF line(area.left(), area.top() + nameHeight + kTextSpacing, area.width(), metrics.lineSpacing());
    const bool favorite = index.data(Role::IsFavoriteRole).toBool();
    const qreal starSide = metrics.height();
    // When the tile is a favourite, room is kept for the star, one caption height wide, plus 4
    // points before it.
    const qreal textRight = favorite ? line.right() - starSide - 4 : line.right();

    const QString pieces
        = m_pieceCountText ? m_pieceCountText(index.data(Role::PieceCountRole).toLongLong()) : QString();
    const QString separator = ViewTexts::detailSeparator;
    // Parts alternate with separators: odd indices are separators and take the quaternary colour.
    const QStringList parts = { ViewTexts::displayNumber(index.data(Role::SetNumberRole).toString()), separator,
        ViewTexts::year(index.data(Role::YearRole).toLongLong()), separator, pieces };
    painter->setFont(caption);
    qreal x = line.left();
    // Each part is elided to the room left before textRight, and the next one starts 4 points
    // after it. Once x reaches textRight, the remaining parts are not drawn.
    for (int i = 0; i < parts.size() && x < textRight; ++i) {
        const bool isSeparator = i % 2 == 1;
        painter->setPen(isSeparator ? ViewStyle::quaternaryText(palette) : ViewStyle::secondaryText(palette));
        const QString text = metrics.elidedText(parts[i], Qt::ElideRight, textRight - x);
        painter->drawText(QRectF(x, line.top(), textRight - x, line.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        x += metrics.horizontalAdvance(text) + 4;
    }
    if (favorite) {
        const QRectF star(line.right() - starSide, line.center().y() - starSide / 2, starSide, starSide);
        Symbols::paint(painter, star, QStringLiteral("star.fill"), ViewStyle::yellow());
    }
}

} // namespace Kestrova
