#pragma once

#include <QTableView>

namespace Kestrova {

class ImageCacheService;
class SetTableModel;
class TileImageCache;

// A table of sets (the collection table, the catalog results table, the wishlist table) over a set-list
// model (SetTableModel), read through its columns and roles: 40 x 30 thumbnails in the thumbnail column
// through the image cache's thumbnail path, the set number in a fixed-width font followed by the
// in-collection check (IsOwnedRole), the name followed by the favourite star (IsFavoriteRole), and the
// condition column as a condition badge (ConditionRole). Texts are drawn as plain text.
//
// Sorting is the view model's: the header shows the sort the model reports (sortIndicatorColumn/Order),
// also when sorting is switched on, which therefore never overwrites the stored sort; a click on a sortable
// header lets the model write the view model's sort order; a click on a column that cannot sort changes
// nothing.
class SetTableView : public QTableView
{
    Q_OBJECT

public:
    static constexpr int thumbnailColumnWidth = 50;

    explicit SetTableView(ImageCacheService &images, QWidget *parent = nullptr);

    // Shows the model's sort in the header, then switches sorting on. The model is a SetTableModel; another
    // model shows without sorting.
    void setModel(QAbstractItemModel *model) override;
    // Re-reads the model's sort for the header (after the view model's sort changed).
    void syncSortIndicator();

protected:
    bool viewportEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The columns at their ideal widths when the table is wide enough; narrower, each column gives up the
    // same share of its width above its least, down to the least. No column but the name and the theme is
    // ever narrower than its header and its cells (those in view). Only while the table is shown: a hidden
    // one would read every row of its model to size itself, at every change of its rows.
    void fitColumns();
    void onSortIndicatorChanged(int column, Qt::SortOrder order);
    SetTableModel *setListModel() const;

    TileImageCache *m_thumbnails;
    bool m_syncing = false;
};

} // namespace Kestrova
