#pragma once

#include "SetTileDelegate.h"

#include <QListView>

namespace Kestrova {

class ImageCacheService;
class TileImageCache;

// A scrolling grid of set tiles over a set-list model (SetTableModel, column 0): adaptive columns 200 to 280
// points wide with 16 points between columns and rows, as many columns as the width holds, tiles centred
// in their cells. Tiles are painted only when visible, pictures load as they come into view.
//
// The grid keeps no selection of its own: the window's selection is drawn through the selection test,
// and a click (or Enter) on a tile is reported by tileClicked(). The arrow keys (and Home, End, Page Up,
// Page Down) move from the selected tile to its neighbour and report that one as clicked, as a table's
// keys move its row selection. The grid shows the keyboard focus on the tile the keys move from: when it
// gets the focus other than by a click, the selected tile (the first with none) becomes its current one,
// which selects nothing. Each tile reads to a screen reader as SetTileDelegate::accessibleText().
// A SetTableModel shown here answers Qt::AccessibleTextRole with these texts.
class SetGridView : public QListView
{
    Q_OBJECT

public:
    // `pieceCountText` words the piece count of a tile.
    SetGridView(SetTileDelegate::PieceCountText pieceCountText, ImageCacheService &images, QWidget *parent = nullptr);

    SetTileDelegate *tileDelegate() const { return m_delegate; }
    TileImageCache *images() const { return m_images; }
    void setSelectionTest(std::function<bool(const QModelIndex &)> isSelected);
    void setModel(QAbstractItemModel *model) override;

    // The number of columns the current width holds.
    int columnCountForWidth(int width) const;

signals:
    void tileClicked(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void updateCellSize();
    // The tile of the window's selection; invalid with none shown.
    QModelIndex selectedTile() const;

    TileImageCache *m_images;
    SetTileDelegate *m_delegate;
    std::function<bool(const QModelIndex &)> m_isSelected;
};

} // namespace Kestrova
