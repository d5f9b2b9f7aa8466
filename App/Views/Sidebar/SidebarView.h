#pragma once

#include <ViewModels/SidebarItem.h>

#include <QWidget>

#include <optional>

class QLabel;
class QModelIndex;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace Kestrova {

class Settings;

class SidebarCountsViewModel;
class SidebarViewModel;

// The main window's first column: the smart lists of the collection ("sidebar.myCollection") and the
// catalog's entry points with its theme outline ("sidebar.catalog"). The selected row is the view model's
// selectedItem, in both directions: a click writes it, a change made elsewhere moves the highlight.
//
// Six optional rows follow the settings "sidebar.show.*" (absent reads as shown) at once. Theme branches
// start collapsed and a selection never expands one: a selected theme inside a collapsed branch stays
// selected but shows no highlight until its branch is opened. When first shown, the list scrolls the
// selected row to the middle when that row is visible. Theme names are shown as plain text.
//
// Collection rows with a count (all but Recently Added and Inventory) show the counts view model's number
// in a badge at their right end; 0 shows none. A Ctrl+click that clears the highlight clears the selection.
class SidebarView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int itemRole = Qt::UserRole + 40; // the row's SidebarItem
    static constexpr int symbolRole = Qt::UserRole + 41;
    static constexpr int countRole = Qt::UserRole + 43; // the badge number; 0 for none

    SidebarView(
        SidebarViewModel &viewModel, SidebarCountsViewModel &counts, Settings &settings, QWidget *parent = nullptr);

    QTreeView *treeView() const { return m_tree; }
    // Below the list while the counts cannot be read: the reason and a button that reads them again. It rises
    // above a notice that lies over the window's bottom edge (StripRoom).
    QWidget *countsErrorRow() const { return m_countsError; }
    QLabel *countsErrorLabel() const { return m_countsErrorLabel; }
    QPushButton *countsRetryButton() const { return m_countsRetry; }
    QStandardItemModel *model() const { return m_model; }

    // The index of the row of an item, or an invalid index when no row shows it.
    QModelIndex indexOf(const SidebarItem &item) const;
    // The items of the rows of a section, in order ("sidebar.myCollection" is section 0, the catalog 1);
    // themes at the top level of the outline only.
    QList<SidebarItem> sectionItems(int section) const;
    // Whether the row is on screen: in the model and every branch above it expanded.
    bool isRowVisible(const QModelIndex &index) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildCollectionSection();
    void rebuildCatalogSection();
    void fillCatalogSection();
    void followSelection();
    void userSelected();
    void updateCounts();
    void showCountsError();
    QStandardItem *makeRow(const SidebarItem &item, const QString &title, const QString &symbol);

    SidebarViewModel &m_viewModel;
    SidebarCountsViewModel &m_counts;
    Settings &m_settings;
    QTreeView *m_tree;
    QWidget *m_countsError;
    QLabel *m_countsErrorLabel;
    QPushButton *m_countsRetry;
    QStandardItemModel *m_model;
    QStandardItem *m_collectionSection;
    QStandardItem *m_catalogSection;
    bool m_syncing = false;
    bool m_scrolledOnce = false;
};

} // namespace Kestrova
