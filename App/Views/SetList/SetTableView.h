#pragma once

#include <ViewModels/SetTableModel.h>

#include <QTableView>

#include <array>

namespace Kestrova {

class ImageCacheService;
class TileImageCache;

// A table of sets (the collection table, the catalog results table, the wishlist table) over a set-list
// model (SetTableModel), read through its columns and roles: 40 x 30 thumbnails in the thumbnail column
// through the image cache's thumbnail path, the set number in a fixed-width font followed by the
// in-collection check (IsOwnedRole), the name followed by the favourite star (IsFavoriteRole), and the
// condition column as a condition badge (ConditionRole). Texts are drawn as plain text. The arrow keys move
// between rows; Tab and Shift+Tab leave the table for the next and the previous control, the selection as it
// was. While the table has the keyboard focus, a ring lies around its current row; reached by the keyboard,
// the table makes its selected row the current one, where the arrow keys start (which selects nothing).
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
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The columns at their ideal widths when the table is wide enough; narrower, each column gives up the
    // same share of its width above its least, down to the least. No column but the name and the theme is
    // ever narrower than its header and what its cells can show (measureColumns). Done while the table is
    // shown, at each change of its width; a hidden table is fitted when it is shown.
    void fitColumns();
    // What each column's header and cells need, from what the cells can show and never from the rows:
    // SetTableModel::cellTextForms with the font's widest digit, in the table's font (the set number's in
    // its monospaced form) with the delegate's margins, the in-collection mark where the model draws it,
    // and the condition badges. Measured again when the model, the font, the style, the locale or the
    // language change.
    void measureColumns();
    int cellsWidth(int column) const;
    // The row of `index` across every column, in the viewport; empty for an invalid index.
    QRect rowRect(const QModelIndex &index) const;
    void onSortIndicatorChanged(int column, Qt::SortOrder order);
    SetTableModel *setListModel() const;

    TileImageCache *m_thumbnails;
    bool m_syncing = false;
    // measureColumns: the width each column needs (by column; 0 for the thumbnail), and whether it is current.
    std::array<int, SetTableModel::columnCountValue> m_cellsWidths {};
    bool m_measured = false;
};

} // namespace Kestrova
