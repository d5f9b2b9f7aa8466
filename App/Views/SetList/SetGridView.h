#pragma once

#include "SetTileDelegate.h"

#include <QListView>

namespace Kestrova {

class TileImageCache;

// A scrolling grid of set tiles over a list or table model (column 0): adaptive columns 200 to 280
// points wide with 16 points between columns and rows, as many columns as the width holds, tiles centred
// in their cells. Tiles are painted only when visible, pictures load as they come into view.
//
// The grid keeps no selection of its own: the window's selection is drawn through the selection test,
// and a click (or Enter) on a tile is reported by tileClicked().
class SetGridView : public QListView
{
    Q_OBJECT

public:
    SetGridView(const SetTileDelegate::Roles &roles, QWidget *parent = nullptr);

    SetTileDelegate *tileDelegate() const { return m_delegate; }
    TileImageCache *images() const { return m_images; }
    void setSelectionTest(std::function<bool(const QModelIndex &)> isSelected);

    // The number of columns the current width holds.
    int columnCountForWidth(int width) const;

signals:
    void tileClicked(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateCellSize();

    TileImageCache *m_images;
    SetTileDelegate *m_delegate;
};

} // namespace Kestrova
