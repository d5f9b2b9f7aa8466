#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace Kestrova {

class TileImageCache;

// Draws the tile of one set in a grid: a 4:3 picture block (the set's picture, a turning indicator while
// it loads, the "photo" symbol without one) with a mark in its top-trailing corner, then the name (at most
// two lines) and a detail line: number · year · pieces, and for an owned copy the favourite star. A
// selected tile has an accent background and outline; the grid's current tile, while the grid has the
// keyboard focus, a ring around it.
//
// The values come from the set-list roles of SetTableModel; a role the model does not answer shows
// nothing. The tile kinds differ in their mark: an owned copy shows how many copies of the set are owned
// (from two), a catalog set a green check mark when the collection holds it.
//
// Every text is drawn as plain text.
class SetTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The piece-count text of a count (the owned and the catalog tile word it apart).
    using PieceCountText = std::function<QString(qint64)>;

    static constexpr int minimumTileWidth = 200;
    static constexpr int maximumTileWidth = 280;
    static constexpr int tileSpacing = 16;
    static constexpr int tilePadding = 10;

    SetTileDelegate(PieceCountText pieceCountText, TileImageCache &images, QObject *parent = nullptr);

    // Which tile is the window's selection (drawn selected); none when not set.
    void setSelectionTest(std::function<bool(const QModelIndex &)> isSelected);
    // The width of one grid cell; the tile is drawn centred in it, at most maximumTileWidth wide.
    void setCellWidth(int width);
    int cellWidth() const { return m_cellWidth; }
    int tileWidth() const;
    int tileHeight() const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The texts of a tile, as drawn (for tests and accessibility).
    QString detailText(const QModelIndex &index) const;
    QString badgeText(const QModelIndex &index) const;
    // What a screen reader reads for the tile: name, number, year, pieces, then the favourite mark, the
    // in-collection mark and the copy count where the tile shows them; joined by ", ".
    QString accessibleText(const QModelIndex &index) const;

private:
    QRectF paintImageBlock(
        QPainter *painter, const QRectF &block, const QModelIndex &index, const QPalette &palette) const;
    void paintMark(QPainter *painter, const QRectF &block, const QModelIndex &index, const QPalette &palette) const;
    void paintTexts(QPainter *painter, const QRectF &area, const QModelIndex &index, const QPalette &palette) const;

    PieceCountText m_pieceCountText;
    TileImageCache &m_images;
    std::function<bool(const QModelIndex &)> m_isSelected;
    int m_cellWidth = minimumTileWidth + tileSpacing;
};

} // namespace Kestrova
