#pragma once

#include <Store/ObjectID.h>

#include <QWidget>

#include <optional>

class QButtonGroup;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace Kestrova {

class CatalogResultsModel;
class ImageCacheService;
class EmptyStateView;
class OwnedSetsModel;
class PlainLabel;
class SetGridView;
class SetListViewModel;
class SetTableView;
class WindowSelection;

// The centre column for the collection's smart lists and the catalog browser. For a collection item of
// the sidebar (or none) it lists the owned copies the item selects, one entry per set number; for a
// catalog item the catalog search results. Either as a grid of tiles or as a sortable table, one choice
// for both (the view model's isGridView). It owns the window's search field and the grid-or-list
// picker, shows the empty states, and keeps the window's selection in step: a click selects; a search
// that leaves exactly one set selects it; a catalog search without results clears the catalog selection.
//
// The catalog is searched 0.2 s after typing stops (at once when the field is emptied) by the view
// model. GUI thread only.
class SetListView : public QWidget
{
    Q_OBJECT

public:
    enum class Page { collectionEmpty, collectionGrid, collectionTable, catalogEmpty, catalogGrid, catalogTable };

    // The owned sets are the window's, over the view model; they and the image cache must outlive the view.
    SetListView(OwnedSetsModel &ownedSets, SetListViewModel &viewModel, WindowSelection &selection,
        ImageCacheService &images, QWidget *parent = nullptr);
    ~SetListView() override;

    // The window title: the sidebar item's title, or "setList.allSets.title" with no selection.
    QString title() const;
    Page page() const;

    QLineEdit *searchField() const { return m_searchField; }
    QToolButton *gridButton() const { return m_gridButton; }
    QToolButton *listButton() const { return m_listButton; }
    SetGridView *ownedGrid() const { return m_ownedGrid; }
    SetGridView *catalogGrid() const { return m_catalogGrid; }
    SetTableView *ownedTable() const { return m_ownedTable; }
    SetTableView *catalogTable() const { return m_catalogTable; }
    EmptyStateView *emptyState() const { return m_emptyState; }
    OwnedSetsModel *ownedModel() const { return m_ownedModel; }
    CatalogResultsModel *catalogModel() const { return m_catalogModel; }

    // The context menu of an owned set's entry (grid tile or table row): "Parts Checklist" asks for the
    // checklist window of the copy that represents the entry. Null for an index that is no owned entry.
    QMenu *ownedContextMenu(const QModelIndex &index);

signals:
    void titleChanged(const QString &title);
    // The parts checklist of an owned copy was asked for.
    void partsChecklistRequested(const Kestrova::ObjectID &copy);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeHeader();
    void makeGrids();
    void makeTables();
    void updatePage();
    void updateModeTexts();
    void onSearchTextChanged();
    void onOwnedTableRowSelected();
    // Selects the copy that represents an owned entry, unless the entry shows the selected copy's set: that
    // copy stays selected while another copy of its set represents the entry (an edit of the sorted column, a
    // copy added), so that its detail stays.
    void selectOwnedEntry(const QModelIndex &index);
    void onCatalogTableRowSelected();
    void followOwnedSelection();
    // After every change of the owned rows: the table's highlight follows the sets that stay, and the window's
    // selection stays only while the list stands for its copy (OwnedSetsModel::listsCopy, asked once here).
    void followOwnedRows();
    void noteSelectedOwnedRow();
    void selectOwnedRow(int row);
    void clearTableHighlights();

    SetListViewModel &m_viewModel;
    WindowSelection &m_selection;
    ImageCacheService &m_images;
    OwnedSetsModel *m_ownedModel;
    CatalogResultsModel *m_catalogModel;

    PlainLabel *m_title = nullptr;
    QLineEdit *m_searchField = nullptr;
    QToolButton *m_gridButton = nullptr;
    QToolButton *m_listButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    EmptyStateView *m_emptyState = nullptr;
    SetGridView *m_ownedGrid = nullptr;
    SetGridView *m_catalogGrid = nullptr;
    SetTableView *m_ownedTable = nullptr;
    SetTableView *m_catalogTable = nullptr;
    std::optional<ObjectID> m_highlightBeforeRemoval;
    bool m_syncingTable = false;
    bool m_removingRows = false;
    // Rows were removed in the change of the owned rows under way; followOwnedRows() runs at its end.
    bool m_rowsLeft = false;
    bool m_shownInCatalogMode = false;
    // The row of the selected copy's set (OwnedSetsModel::rowOfSet), or -1: settled after each change of the
    // selection or of the owned rows, so that the grid's tiles ask no more than this.
    int m_selectedOwnedRow = -1;
};

} // namespace Kestrova
