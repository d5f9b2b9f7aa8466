#include "SetListView.h"

#include "SetGridView.h"
#include "SetTableView.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/GridListPicker.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/SearchField.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/ViewTexts.h"
#include "Views/Main/WindowSelection.h"

#include <Store/ObjectID.h>
#include <ViewModels/CatalogResultsModel.h>
#include <ViewModels/OwnedSetsModel.h>
#include <ViewModels/SetListViewModel.h>
#include <ViewModels/SidebarItem.h>

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace Kestrova {

namespace {

// A search as an empty state quotes it: a long one cut short with an ellipsis.
QString shownSearch(const QString &text)
{
    constexpr qsizetype limit = 60;
    return text.size() > limit ? text.first(limit) + QChar(0x2026) : text;
}

ObjectID objectIDAt(const QModelIndex &index)
{
    return index.data(SetTableModel::ObjectIDRole).value<ObjectID>();
}

} // namespace

SetListView::SetListView(OwnedSetsModel &ownedSets, SetListViewModel &viewModel, WindowSelection &selection,
    ImageCacheService &images, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_selection(selection)
    , m_images(images)
    , m_ownedModel(&ownedSets)
    , m_catalogModel(new CatalogResultsModel(viewModel, this))
{
    setObjectName(QStringLiteral("setList"));
    m_stack = new QStackedWidget(this);
    m_emptyState = new EmptyStateView(QString(), QString(), QString(), m_stack);
    m_stack->addWidget(m_emptyState);
    makeGrids();
    makeTables();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(m_stack, 1);

    // A search with a single result selects it: the view model decides, the window's selection follows.
    connect(&m_viewModel, &SetListViewModel::searchSelectedOwnedCopy, this,
        [this](const ObjectID &copy) { m_selection.ownedCopy().setObjectID(copy); });
    connect(&m_viewModel, &SetListViewModel::searchSelectedCatalogSet, this,
        [this](const std::optional<SetListViewModel::CatalogSetResult> &set) {
            m_selection.setCatalogSet(set);
            if (set)
                m_selection.ownedCopy().clear();
        });
    connect(&m_viewModel, &SetListViewModel::searchTextChanged, this, &SetListView::onSearchTextChanged);
    connect(&m_viewModel, &SetListViewModel::searchFocusRequested, this, [this] {
        if (isVisible()) {
            m_searchField->setFocus(Qt::ShortcutFocusReason);
            m_searchField->selectAll();
        }
    });
    connect(&m_viewModel, &SetListViewModel::catalogResultsChanged, this, &SetListView::updatePage);
    // A table's row highlight starts empty whenever the table is shown; the window's selection stays.
    connect(&m_viewModel, &SetListViewModel::isGridViewChanged, this, [this] {
        clearTableHighlights();
        updatePage();
    });
    connect(&m_viewModel, &SetListViewModel::sidebarItemChanged, this, [this] {
        clearTableHighlights();
        updateModeTexts();
        updatePage();
    });
    connect(&m_viewModel, &SetListViewModel::ownedSetNumbersChanged, m_catalogGrid->viewport(),
        qOverload<>(&QWidget::update));
    connect(m_ownedModel, &OwnedSetsModel::resultsChanged, this, &SetListView::updatePage);
    connect(&m_selection, &WindowSelection::ownedCopyChanged, this, &SetListView::followOwnedSelection);
    connect(
        &m_selection, &WindowSelection::catalogSetChanged, m_catalogGrid->viewport(), qOverload<>(&QWidget::update));

    noteSelectedOwnedRow();
    updateModeTexts();
    updatePage();
}

SetListView::~SetListView() = default;

QWidget *SetListView::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("setListHeader"));
    m_title = new PlainLabel(header);
    m_title->setFont(ViewStyle::title2());

    m_searchField = makeSearchField(header);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setText(m_viewModel.searchText());
    connect(
        m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) { m_viewModel.setSearchText(text); });

    //% "View"
    auto *pickerBox = new GridListPicker(m_viewModel, qtTrId("setList.viewPicker"), header);
    m_gridButton = pickerBox->gridButton();
    m_listButton = pickerBox->listButton();

    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_searchField);
    layout->addWidget(pickerBox);
    return header;
}

void SetListView::makeGrids()
{
    m_ownedGrid = new SetGridView(&ViewTexts::ownedPieceCount, m_images, m_stack);
    m_ownedGrid->setObjectName(QStringLiteral("ownedGrid"));
    m_ownedGrid->setModel(m_ownedModel);
    // The tile of the selected copy's set, also while another copy of the set represents it.
    m_ownedGrid->setSelectionTest([this](const QModelIndex &index) { return index.row() == m_selectedOwnedRow; });
    connect(m_ownedGrid, &SetGridView::tileClicked, this, &SetListView::selectOwnedEntry);
    m_ownedGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ownedGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QMenu *menu = ownedContextMenu(m_ownedGrid->indexAt(at)))
            menu->popup(m_ownedGrid->viewport()->mapToGlobal(at));
    });

    m_catalogGrid = new SetGridView(&ViewTexts::catalogPieceCount, m_images, m_stack);
    m_catalogGrid->setObjectName(QStringLiteral("catalogGrid"));
    m_catalogGrid->setModel(m_catalogModel);
    m_catalogGrid->setSelectionTest([this](const QModelIndex &index) {
        const auto &selected = m_selection.catalogSet();
        return selected && index.data(SetTableModel::SetNumberRole).toString() == selected->setNum;
    });
    connect(m_catalogGrid, &SetGridView::tileClicked, this, [this](const QModelIndex &index) {
        m_selection.setCatalogSet(m_catalogModel->resultAt(index.row()));
        m_selection.ownedCopy().clear();
    });
    m_stack->addWidget(m_ownedGrid);
    m_stack->addWidget(m_catalogGrid);
}

void SetListView::makeTables()
{
    m_ownedTable = new SetTableView(m_images, m_stack);
    m_ownedTable->setObjectName(QStringLiteral("ownedTable"));
    m_ownedTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ownedTable, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QMenu *menu = ownedContextMenu(m_ownedTable->indexAt(at)))
            menu->popup(m_ownedTable->viewport()->mapToGlobal(at));
    });
    // Rows that leave the list (a search, a copy moved to the trash) take their highlight with them, and the
    // table does not move the highlight to a neighbour: the highlight is the table's own pick, put back on the
    // row of its copy's set after the removal (none when the set left). A row also leaves when another copy of
    // its set comes to represent it (an edit of the sorted column, a copy added): the set stays listed, and so do
    // the highlight and the window's selection, whose detail the collector may be editing. Both are settled
    // again at the end of the change, when the rows that take the place of the removed ones are in: a selected
    // copy that left the list itself (moved to the trash, deleted, no longer matching the list), or whose set
    // left, is no longer selected, so that the detail never shows a copy the list does not. The guard is
    // connected before the table sees a removal, the repairs after.
    connect(m_ownedModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] {
        m_removingRows = true;
        if (m_rowsLeft)
            return; // a later run of the same change: the highlight was taken before the first
        m_rowsLeft = true;
        const QModelIndexList rows = m_ownedTable->selectionModel()->selectedRows();
        m_highlightBeforeRemoval = rows.isEmpty() ? std::nullopt : std::optional(objectIDAt(rows.first()));
    });
    m_ownedTable->setModel(m_ownedModel);
    connect(m_ownedModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_removingRows = false;
        selectOwnedRow(m_highlightBeforeRemoval ? m_ownedModel->rowOfSet(*m_highlightBeforeRemoval) : -1);
    });
    connect(m_ownedModel, &OwnedSetsModel::resultsChanged, this, &SetListView::followOwnedRows);
    connect(m_ownedTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &SetListView::onOwnedTableRowSelected);
    connect(
        &m_viewModel, &SetListViewModel::collectionSortOrderChanged, m_ownedTable, &SetTableView::syncSortIndicator);

    m_catalogTable = new SetTableView(m_images, m_stack);
    m_catalogTable->setObjectName(QStringLiteral("catalogTable"));
    m_catalogTable->setModel(m_catalogModel);
    connect(m_catalogTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &SetListView::onCatalogTableRowSelected);
    connect(&m_viewModel, &SetListViewModel::catalogSortOrderChanged, m_catalogTable, &SetTableView::syncSortIndicator);
    m_stack->addWidget(m_ownedTable);
    m_stack->addWidget(m_catalogTable);
}

QString SetListView::title() const
{
    const auto &item = m_viewModel.sidebarItem();
    //% "All Sets"
    return item ? item->title() : qtTrId("setList.allSets.title");
}

SetListView::Page SetListView::page() const
{
    QWidget *current = m_stack->currentWidget();
    const bool catalog = m_viewModel.isCatalogMode();
    if (current == m_ownedGrid)
        return Page::collectionGrid;
    if (current == m_ownedTable)
        return Page::collectionTable;
    if (current == m_catalogGrid)
        return Page::catalogGrid;
    if (current == m_catalogTable)
        return Page::catalogTable;
    return catalog ? Page::catalogEmpty : Page::collectionEmpty;
}

void SetListView::updateModeTexts()
{
    const bool catalog = m_viewModel.isCatalogMode();
    m_searchField->setPlaceholderText(catalog ?
                                              //% "Search the catalog"
            qtTrId("catalog.search.prompt")
                                              :
                                              //% "Filter sets"
            qtTrId("setList.filter.prompt"));
    m_title->setText(title());
    emit titleChanged(title());
}

void SetListView::updatePage()
{
    const bool grid = m_viewModel.isGridView();
    if (m_viewModel.isCatalogMode()) {
        if (m_viewModel.catalogResults().empty()) {
            m_emptyState->setContent(QStringLiteral("magnifyingglass"),
                //% "No Results"
                qtTrId("catalog.noResults.title"),
                //% "No sets match “%1”."
                qtTrId("catalog.noResults.description.%@").arg(shownSearch(m_viewModel.searchText())));
            m_stack->setCurrentWidget(m_emptyState);
        } else {
            m_stack->setCurrentWidget(grid ? static_cast<QWidget *>(m_catalogGrid) : m_catalogTable);
        }
        return;
    }
    if (m_ownedModel->rowCount() == 0) {
        const auto &item = m_viewModel.sidebarItem();
        if (!m_viewModel.searchText().isEmpty()) {
            m_emptyState->setContent(QStringLiteral("magnifyingglass"),
                //% "No Matches"
                qtTrId("setList.noMatches.title"),
                //% "No sets in this list match “%1”."
                qtTrId("setList.noMatches.description.%@").arg(shownSearch(m_viewModel.searchText())));
        } else if (item && item->kind() != SidebarItem::Kind::allSets) {
            m_emptyState->setContent(QStringLiteral("square.grid.2x2.fill"),
                //% "No Sets in This List"
                qtTrId("setList.emptyList.title"),
                //% "None of the sets in your collection belongs in this list."
                qtTrId("setList.emptyList.description"));
        } else {
            m_emptyState->setContent(QStringLiteral("square.grid.2x2.fill"),
                //% "No Sets"
                qtTrId("setList.noSets.title"),
                //% "Sets you add from the catalog appear here."
                qtTrId("setList.noSets.description"));
        }
        m_stack->setCurrentWidget(m_emptyState);
    } else {
        QWidget *page = grid ? static_cast<QWidget *>(m_ownedGrid) : m_ownedTable;
        // The table's highlight starts empty whenever the table comes to be shown.
        if (page == m_ownedTable && m_stack->currentWidget() != m_ownedTable)
            clearTableHighlights();
        m_stack->setCurrentWidget(page);
    }
}

void SetListView::clearTableHighlights()
{
    for (SetTableView *table : { m_ownedTable, m_catalogTable }) {
        const QSignalBlocker blocker(table->selectionModel());
        table->clearSelection();
        table->viewport()->update();
    }
}

void SetListView::onSearchTextChanged()
{
    // Not with the field's signals blocked: the field hides its clear button on its own text change. The
    // text it then hands back equals the model's, which ignores it.
    if (m_searchField->text() != m_viewModel.searchText())
        m_searchField->setText(m_viewModel.searchText());
    if (m_viewModel.isCatalogMode())
        updatePage();
}

void SetListView::onOwnedTableRowSelected()
{
    if (m_syncingTable || m_removingRows)
        return;
    const QModelIndexList rows = m_ownedTable->selectionModel()->selectedRows();
    const QScopedValueRollback<bool> guard(m_syncingTable, true);
    if (rows.isEmpty())
        m_selection.ownedCopy().clear();
    else
        selectOwnedEntry(rows.first()); // the table tells of its highlight again when rows come in around it
}

void SetListView::selectOwnedEntry(const QModelIndex &index)
{
    const auto &selected = m_selection.ownedCopy().objectID();
    if (selected && index.row() == m_ownedModel->rowOfSet(*selected))
        return;
    m_selection.ownedCopy().setObjectID(objectIDAt(index));
}

void SetListView::onCatalogTableRowSelected()
{
    const QModelIndexList rows = m_catalogTable->selectionModel()->selectedRows();
    m_selection.setCatalogSet(rows.isEmpty() ? std::nullopt : m_catalogModel->resultAt(rows.first().row()));
    m_selection.ownedCopy().clear();
}

void SetListView::followOwnedSelection()
{
    noteSelectedOwnedRow();
    m_ownedGrid->viewport()->update();
    // A hidden table keeps no highlight: it starts empty when it is shown.
    if (m_syncingTable || m_stack->currentWidget() != m_ownedTable)
        return;
    selectOwnedRow(m_selectedOwnedRow);
}

void SetListView::followOwnedRows()
{
    if (std::exchange(m_rowsLeft, false))
        selectOwnedRow(m_highlightBeforeRemoval ? m_ownedModel->rowOfSet(*m_highlightBeforeRemoval) : -1);
    // Only while this list is what the window shows: other content (the trash) selects copies of its own.
    const auto &selected = m_selection.ownedCopy().objectID();
    if (!isHidden() && !m_viewModel.isCatalogMode() && selected && !m_ownedModel->listsCopy(*selected)) {
        m_selection.ownedCopy().clear(); // followOwnedSelection() then settles the rest
        return;
    }
    noteSelectedOwnedRow();
}

void SetListView::noteSelectedOwnedRow()
{
    const auto &selected = m_selection.ownedCopy().objectID();
    m_selectedOwnedRow = selected ? m_ownedModel->rowOfSet(*selected) : -1;
    // While the grid has the keyboard, its current tile is the selected copy's, where the arrow keys start, also
    // when the copy's tile comes in after the grid took the keyboard (a copy shown from the catalog).
    if (m_selectedOwnedRow >= 0 && m_ownedGrid->hasFocus()) {
        const QModelIndex tile = m_ownedModel->index(m_selectedOwnedRow, 0);
        if (m_ownedGrid->currentIndex() != tile)
            m_ownedGrid->setCurrentIndex(tile);
    }
}

void SetListView::selectOwnedRow(int row)
{
    const QScopedValueRollback<bool> guard(m_syncingTable, true);
    QItemSelectionModel *rows = m_ownedTable->selectionModel();
    if (row < 0)
        rows->clearSelection();
    else
        rows->select(m_ownedModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SetListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown in catalog mode with nothing listed: load the results (at once for an empty search text).
    if (m_viewModel.isCatalogMode() && m_viewModel.catalogResults().empty() && !m_viewModel.isCatalogRefreshScheduled())
        m_viewModel.scheduleCatalogRefresh();
}

QMenu *SetListView::ownedContextMenu(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != m_ownedModel)
        return nullptr;
    const ObjectID copy = objectIDAt(index);
    if (copy.isNull())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *checklist = menu->addAction(qtTrId("menu.partsChecklist"));
    checklist->setObjectName(QStringLiteral("partsChecklist"));
    connect(checklist, &QAction::triggered, this, [this, copy] { emit partsChecklistRequested(copy); });
    return menu;
}

} // namespace Kestrova
