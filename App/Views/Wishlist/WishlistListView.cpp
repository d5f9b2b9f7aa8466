#include "WishlistListView.h"

#include "Views/Common/EmptyStateView.h"
#include "Views/Common/GridListPicker.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/ViewTexts.h"
#include "Views/Main/WindowSelection.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetTableView.h"

#include <ViewModels/SetListViewModel.h>
#include <ViewModels/WishlistModel.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

// The tile menu's removal, or the change of the set's entry that waits for the store.
QString removeText(bool waiting)
{
    if (waiting) {
        //: The tile menu's removal while a change of the set's wishlist entry waits to be stored.
        //% "Removing from Wishlist…"
        return qtTrId("wishlist.removingFromWishlist");
    }
    //% "Remove from Wishlist"
    return qtTrId("wishlist.removeFromWishlist");
}

} // namespace

WishlistListView::WishlistListView(WishlistModel &model, SetListViewModel &listViewModel, WindowSelection &selection,
    ImageCacheService &images, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_listViewModel(listViewModel)
    , m_selection(selection)
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("wishlist"));
    m_emptyState = new EmptyStateView(QStringLiteral("heart"),
        //% "No Wishes Yet"
        qtTrId("wishlist.empty.title"),
        //% "Sets you add to your wishlist from the catalog appear here."
        qtTrId("wishlist.empty.description"), m_stack);

    m_grid = new SetGridView(&ViewTexts::catalogPieceCount, images, m_stack);
    m_grid->setObjectName(QStringLiteral("wishlistGrid"));
    m_grid->setModel(&m_model);
    m_grid->setSelectionTest([this](const QModelIndex &index) {
        const auto &selected = m_selection.catalogSet();
        return selected && index.data(SetTableModel::SetNumberRole).toString() == selected->setNum;
    });
    connect(m_grid, &SetGridView::tileClicked, this,
        [this](const QModelIndex &index) { m_selection.setCatalogSet(m_model.resultAt(index.row())); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &WishlistListView::showTileMenu);
    connect(&m_selection, &WindowSelection::catalogSetChanged, m_grid->viewport(), qOverload<>(&QWidget::update));

    m_table = new SetTableView(images, m_stack);
    m_table->setObjectName(QStringLiteral("wishlistTable"));
    // Rows the store removes, inserts or moves take their highlight with them (a set put on the wishlist from
    // the catalog while this view is hidden too); that is no pick of the user's. Set before the table hears
    // of a change, cleared after it has.
    const auto changing = [this] { m_changingRows = true; };
    const auto changed = [this] { m_changingRows = false; };
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeMoved, this, changing);
    connect(&m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, changing);
    m_table->setModel(&m_model);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&m_model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, changed);
    // A selected set whose row left the wishlist is no longer selected, so that the highlight and the
    // detail always name the same set.
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, [this, changed] {
        changed();
        const auto &selected = m_selection.catalogSet();
        if (!isHidden() && selected && m_model.rowOf(selected->setNum) < 0)
            m_selection.setCatalogSet(std::nullopt);
    });
    // The highlight follows the window's selection (cleared by the sidebar, the detail's dismissal).
    connect(&m_selection, &WindowSelection::catalogSetChanged, this, [this] {
        if (!m_syncingTable)
            followTableHighlight();
    });
    m_table->setSortingEnabled(false);
    m_table->horizontalHeader()->setSortIndicatorShown(false);
    m_table->horizontalHeader()->setSectionsClickable(false);
    connect(
        m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &WishlistListView::onTableRowSelected);

    m_stack->addWidget(m_emptyState);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_table);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(m_stack, 1);

    connect(&m_model, &WishlistModel::rowsChanged, this, &WishlistListView::updatePage);
    connect(&m_listViewModel, &SetListViewModel::isGridViewChanged, this, &WishlistListView::updatePage);
    connect(&m_model, &WishlistModel::errorTextChanged, this, [this] {
        if (m_model.errorText().isEmpty())
            return;
        auto *box = new QMessageBox(QMessageBox::Warning,
            //% "Could Not Change the Wishlist"
            qtTrId("wishlist.removeFailed.title"), m_model.errorText(), QMessageBox::Ok, this);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
    });
    updatePage();
}

QWidget *WishlistListView::makeHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("wishlistHeader"));
    m_title = new PlainLabel(m_header);
    m_title->setFont(ViewStyle::title2());
    //% "Wishlist"
    m_title->setText(qtTrId("wishlist.title"));

    //% "View"
    auto *pickerBox = new GridListPicker(m_listViewModel, qtTrId("wishlist.viewPicker"), m_header);
    m_gridButton = pickerBox->gridButton();
    m_listButton = pickerBox->listButton();

    auto *layout = new QHBoxLayout(m_header);
    layout->setContentsMargins(16, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(m_title, 1);
    layout->addWidget(pickerBox);
    return m_header;
}

WishlistListView::Page WishlistListView::page() const
{
    if (m_stack->currentWidget() == m_grid)
        return Page::grid;
    if (m_stack->currentWidget() == m_table)
        return Page::table;
    return Page::empty;
}

void WishlistListView::updatePage()
{
    if (m_model.rowCount() == 0) {
        m_header->hide();
        m_stack->setCurrentWidget(m_emptyState);
        return;
    }
    m_header->show();
    QWidget *page = m_listViewModel.isGridView() ? static_cast<QWidget *>(m_grid) : m_table;
    if (page == m_table && m_stack->currentWidget() != m_table)
        followTableHighlight();
    m_stack->setCurrentWidget(page);
}

void WishlistListView::followTableHighlight()
{
    const auto &selected = m_selection.catalogSet();
    const int row = selected ? m_model.rowOf(selected->setNum) : -1;
    const QScopedValueRollback<bool> guard(m_syncingTable, true);
    if (row < 0)
        m_table->clearSelection();
    else
        m_table->selectRow(row);
    m_table->viewport()->update();
}

void WishlistListView::onTableRowSelected()
{
    if (m_changingRows || m_syncingTable)
        return;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    const QScopedValueRollback<bool> guard(m_syncingTable, true);
    m_selection.setCatalogSet(rows.isEmpty() ? std::nullopt : m_model.resultAt(rows.first().row()));
}

void WishlistListView::showTileMenu(const QPoint &position)
{
    const QModelIndex index = m_grid->indexAt(position);
    if (!index.isValid())
        return;
    const QString setNum = index.data(SetTableModel::SetNumberRole).toString();
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = m_menu->addAction(QString());
    remove->setProperty("destructive", true);
    // A change of the entry that waits for the store is the one change: the action shows it while it waits.
    const auto follow = [this, remove, setNum] {
        const bool waiting = m_model.isChangeWaiting(setNum);
        remove->setText(removeText(waiting));
        remove->setEnabled(!waiting);
    };
    follow();
    connect(&m_model, &WishlistModel::changeWaitingChanged, remove, [follow, setNum](const QString &changed) {
        if (changed == setNum)
            follow();
    });
    connect(remove, &QAction::triggered, this, [this, setNum] { removeFromWishlist(setNum); });
    m_menu->popup(m_grid->viewport()->mapToGlobal(position));
}

bool WishlistListView::removeFromWishlist(const QString &setNum)
{
    // The change that waits is the set's one change: nothing else changes meanwhile, the selection neither.
    if (m_model.isChangeWaiting(setNum))
        return false;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    const bool highlighted = !rows.isEmpty() && rows.first().data(SetTableModel::SetNumberRole).toString() == setNum;
    const auto &selected = m_selection.catalogSet();
    if (highlighted || (selected && selected->setNum == setNum)) {
        {
            const QScopedValueRollback<bool> guard(m_syncingTable, true);
            m_table->clearSelection();
        }
        m_selection.setCatalogSet(std::nullopt);
    }
    return m_model.removeFromWishlist(setNum);
}

} // namespace Kestrova
