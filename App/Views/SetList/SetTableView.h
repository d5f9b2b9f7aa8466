#pragma once

#include <QTableView>

#include <functional>
#include <optional>

namespace Kestrova {

class TileImageCache;

// A table of sets (the collection table and the catalog results table) over a model whose first column is
// an untitled thumbnail column: 40 x 30 thumbnails through the image cache's thumbnail path, a mark drawn
// after the text of one column (the favourite star after a name, the in-collection check after a set
// number), and the condition badge of a condition column. Texts are drawn as plain text.
//
// Sorting is the view model's: the header shows the sort the model reports (sortIndicator()), also when
// sorting is switched on, which therefore never overwrites the stored sort; a click on a sortable header
// lets the model write the view model's sort order; a click on a column that cannot sort changes nothing.
class SetTableView : public QTableView
{
    Q_OBJECT

public:
    struct Configuration
    {
        int imageURLRole = -1; // of the thumbnail column (column 0)
        // A mark after the text of a column: shown when the row's markRole value is true.
        int markColumn = -1;
        int markRole = -1;
        QString markSymbol;
        QColor markColor;
        // A column shown as a condition badge, read from the raw condition text of conditionRole.
        int conditionColumn = -1;
        int conditionRole = -1;
        QList<int> monospacedColumns;
        // (minimum, ideal) width of each column after the thumbnail column, in order.
        QList<QPair<int, int>> widths;
        // Whether a column can sort, and the sort the header shows.
        std::function<bool(int column)> isSortable;
        std::function<std::pair<int, Qt::SortOrder>()> sortIndicator;
    };

    static constexpr int thumbnailColumnWidth = 50;

    SetTableView(const Configuration &configuration, QWidget *parent = nullptr);

    // Shows the model's sort in the header, then switches sorting on.
    void setModel(QAbstractItemModel *model) override;
    // Re-reads the model's sort for the header (after the view model's sort changed).
    void syncSortIndicator();

private:
    void onSortIndicatorChanged(int column, Qt::SortOrder order);

    Configuration m_configuration;
    TileImageCache *m_thumbnails;
    bool m_syncing = false;
};

} // namespace Kestrova
