#include "InventoryTab.h"

#include "Views/Common/FixedLinesLabel.h"

#include "InventoryEditor.h"
#include "InventoryRow.h"
#include "Store/ManagedObject.h"
#include "ViewModels/InventoryViewModel.h"
#include "Views/Common/ConditionBadge.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/FixedLinesLabel.h"
#include "Views/Common/KeyboardHandOff.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/SpinnerView.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>

#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace Kestrova {

namespace {

// Rows are drawn by their InventoryRow widgets: the delegate gives their height and paints only the
// selection behind them, and the keyboard focus around the current row while the list has it.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
        ViewStyle::paintRowFocus(painter, option);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        if (const QWidget *row = view ? view->indexWidget(index) : nullptr)
            return QSize(option.rect.width(), row->sizeHint().height());
        return QStyledItemDelegate::sizeHint(option, index);
    }

    // The row widgets let the mouse through to the list, so their help texts are shown from here: the
    // text of the row's part under the pointer.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        QWidget *row = view && event->type() == QEvent::ToolTip ? view->indexWidget(index) : nullptr;
        if (row) {
            const QPoint at = row->mapFrom(view->viewport(), event->pos());
            for (QWidget *part = row->childAt(at); part && part != row; part = part->parentWidget()) {
                if (part->toolTip().isEmpty())
                    continue;
                const QRect area(part->mapTo(view->viewport(), QPoint(0, 0)), part->size());
                QToolTip::showText(event->globalPos(), part->toolTip(), view->viewport(), area);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

} // namespace

InventoryTab::InventoryTab(std::unique_ptr<InventoryViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    // Its room is kept while it says nothing, so that the list and the editor below never move for it.
    m_error = new FixedLinesLabel(errorLines, this);
    m_error->setObjectName(QStringLiteral("actionError"));
    m_error->setContentsMargins(ViewStyle::standardMargin, 0, ViewStyle::standardMargin, 6);
    ViewStyle::setTextColor(m_error, ViewStyle::red());
    m_error->hide();
    layout->addWidget(m_error);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto *split = m_split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    m_list = new QListView(split);
    m_list->setObjectName(QStringLiteral("inventoryList"));
    // Rows that come, go or move are not the collector's pick: before a selected row goes, the list makes a
    // neighbour current and selects it. The hold is connected before the list sees the change, its release
    // (below) after: the selection stays the view model's, and none when its copy went.
    InventoryCopiesModel &model = m_viewModel->copies();
    const auto hold = [this] { m_rowsChanging = true; };
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, hold);
    connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, hold);
    connect(&model, &QAbstractItemModel::rowsAboutToBeMoved, this, hold);
    connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, this, hold);
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, hold);
    m_list->setModel(&model);
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAlternatingRowColors(false);
    m_list->setUniformItemSizes(false);
    m_list->setMinimumWidth(200);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    m_side = new QStackedWidget(split);
    m_side->setMinimumWidth(200);
    m_waiting = new QWidget(m_side);
    auto *waitingLayout = new QVBoxLayout(m_waiting);
    waitingLayout->addStretch();
    waitingLayout->addWidget(new SpinnerView(24, m_waiting), 0, Qt::AlignCenter);
    waitingLayout->addStretch();
    //% "Select a copy to edit"
    m_prompt
        = new EmptyStateView(QStringLiteral("archivebox"), qtTrId("detail.inventory.selectCopy"), QString(), m_side);
    m_editorPage = new QWidget(m_side);
    auto *editorLayout = new QVBoxLayout(m_editorPage);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    auto *checklistRow = new QHBoxLayout;
    checklistRow->setContentsMargins(ViewStyle::standardMargin, 8, ViewStyle::standardMargin, 0);
    checklistRow->addStretch();
    //% "Parts Checklist"
    m_checklist = new QPushButton(qtTrId("detail.inventory.partsChecklist"), m_editorPage);
    m_checklist->setIcon(Symbols::icon(QStringLiteral("checklist")));
    Symbols::tag(m_checklist, QStringLiteral("checklist"));
    checklistRow->addWidget(m_checklist);
    editorLayout->addLayout(checklistRow);
    // The keyboard stays in the tab when the editor's copy goes. Connected before the editor is made, so that
    // it runs before the editor shows its emptied form: the form's trash button is then disabled, and a
    // disabled focus widget hands the keyboard to whatever follows it in the window's focus chain.
    connect(&m_viewModel->editor(), &InventoryEditorViewModel::formChanged, this, &InventoryTab::keepKeyboard);
    m_editor = new InventoryEditor(m_viewModel->editor(), m_editorPage);
    editorLayout->addWidget(m_editor, 1);
    m_side->addWidget(m_waiting);
    m_side->addWidget(m_prompt);
    m_side->addWidget(m_editorPage);
    split->addWidget(m_list);
    split->addWidget(m_side);
    split->setSizes({ 420, 580 });
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    m_readyTimer = new QTimer(this);
    m_readyTimer->setSingleShot(true);
    m_readyTimer->setInterval(editorDelayMs);
    connect(m_readyTimer, &QTimer::timeout, this, [this] {
        m_editorReady = true;
        showEditorSide();
    });

    connect(&model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { makeRows(first, last); });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { makeRows(0, m_viewModel->count() - 1); });
    const auto release = [this] {
        m_rowsChanging = false;
        showSelection();
    };
    connect(&model, &QAbstractItemModel::rowsRemoved, this, release);
    connect(&model, &QAbstractItemModel::rowsInserted, this, release);
    connect(&model, &QAbstractItemModel::rowsMoved, this, release);
    connect(&model, &QAbstractItemModel::layoutChanged, this, release);
    connect(&model, &QAbstractItemModel::modelReset, this, release);
    connect(&model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &from, const QModelIndex &to) { updateRows(from.row(), to.row()); });
    connect(m_viewModel.get(), &InventoryViewModel::rowsChanged, this,
        [this] { updateRows(0, m_viewModel->copies().rowCount() - 1); });
    connect(
        m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &InventoryTab::listSelectionChanged);
    connect(m_list, &QWidget::customContextMenuRequested, this, &InventoryTab::showContextMenu);
    connect(m_viewModel.get(), &InventoryViewModel::countChanged, this, &InventoryTab::showCount);
    connect(m_viewModel.get(), &InventoryViewModel::selectionChanged, this, &InventoryTab::showSelection);
    connect(m_viewModel.get(), &InventoryViewModel::errorChanged, this, [this] {
        m_error->setText(m_viewModel->error());
        m_error->setVisible(!m_viewModel->error().isEmpty());
    });
    connect(m_viewModel.get(), &InventoryViewModel::checklistRequested, this, &InventoryTab::checklistRequested);
    connect(m_checklist, &QPushButton::clicked, m_viewModel.get(), &InventoryViewModel::openChecklist);

    makeRows(0, m_viewModel->count() - 1);
    showCount();
    showEditorSide();
}

InventoryTab::~InventoryTab()
{
    // The editor's waiting edit is stored while its widgets still exist; then the view model goes.
    m_viewModel->editor().flush(); // it stays pending until stored
    // The editor binds to the view model, which goes before the child widgets do.
    delete m_editor;
}

QWidget *InventoryTab::makeHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(ViewStyle::standardMargin, ViewStyle::standardMargin / 2, ViewStyle::standardMargin,
        ViewStyle::standardMargin / 2);
    m_count = new PlainLabel(header);
    m_count->setFont(ViewStyle::headline());
    layout->addWidget(m_count);
    layout->addStretch();
    //% "Add Copy"
    m_add = new QPushButton(qtTrId("detail.inventory.addCopy"), header);
    m_add->setIcon(Symbols::icon(QStringLiteral("plus")));
    Symbols::tag(m_add, QStringLiteral("plus"));
    connect(m_add, &QPushButton::clicked, this, &InventoryTab::addCopy);
    layout->addWidget(m_add);
    return header;
}

InventoryRow *InventoryTab::rowWidget(int row) const
{
    return qobject_cast<InventoryRow *>(m_list->indexWidget(m_viewModel->copies().index(row, 0)));
}

bool InventoryTab::isEditorShown() const
{
    return m_side->currentWidget() == m_editorPage;
}

void InventoryTab::makeRows(int first, int last)
{
    InventoryCopiesModel &model = m_viewModel->copies();
    for (int row = first; row <= last; ++row)
        m_list->setIndexWidget(model.index(row, 0), new InventoryRow(m_viewModel->rowData(row)));
    // Rows whose height is known only now.
    m_list->doItemsLayout();
}

void InventoryTab::updateRows(int first, int last)
{
    for (int row = first; row <= last; ++row)
        if (InventoryRow *widget = rowWidget(row))
            widget->setData(m_viewModel->rowData(row));
    // A row that gained or lost its source line changes height.
    m_list->doItemsLayout();
}

void InventoryTab::showCount()
{
    //% "%1 owned"
    m_count->setText(qtTrId("detail.inventory.ownCount.%lld").arg(qlonglong(m_viewModel->count())));
}

void InventoryTab::showSelection()
{
    const std::optional<ObjectID> selected = m_viewModel->selectedCopy();
    const int row = selected ? m_viewModel->copies().rowOf(*selected) : -1;
    {
        const QSignalBlocker blocker(m_list->selectionModel());
        if (row >= 0)
            m_list->selectionModel()->setCurrentIndex(
                m_viewModel->copies().index(row, 0), QItemSelectionModel::ClearAndSelect);
        else
            m_list->selectionModel()->clearSelection();
    }
    // The badge of the selected row takes the highlight's text colour, so that it stays readable there.
    const QColor onHighlight = m_list->palette().color(QPalette::HighlightedText);
    for (int i = 0; i < m_viewModel->copies().rowCount(); ++i)
        if (InventoryRow *rowView = rowWidget(i))
            rowView->conditionBadge()->setOnSelection(i == row ? std::optional<QColor>(onHighlight) : std::nullopt);
    m_list->viewport()->update();
    showEditorSide();
}

void InventoryTab::showEditorSide()
{
    if (!m_editorReady)
        m_side->setCurrentWidget(m_waiting);
    else if (m_viewModel->selectedCopy())
        m_side->setCurrentWidget(m_editorPage);
    else
        m_side->setCurrentWidget(m_prompt);
}

void InventoryTab::keepKeyboard()
{
    if (m_viewModel->editor().copyID())
        return;
    KeyboardHandOff::handOver(m_editorPage, m_list);
}

void InventoryTab::listSelectionChanged()
{
    if (m_rowsChanging)
        return;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    std::optional<ObjectID> id;
    if (!rows.isEmpty())
        if (ManagedObject *copy = m_viewModel->copies().objectAt(rows.front().row()))
            id = copy->objectID();
    m_viewModel->select(id);
}

void InventoryTab::showContextMenu(const QPoint &position)
{
    const QModelIndex index = m_list->indexAt(position);
    ManagedObject *copy = index.isValid() ? m_viewModel->copies().objectAt(index.row()) : nullptr;
    if (!copy)
        return;
    const ObjectID id = copy->objectID();
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *trash = m_menu->addAction(qtTrId("detail.inventory.moveToTrash"));
    connect(trash, &QAction::triggered, this, [this, id] {
        m_viewModel->moveToTrash(id); // a failure shows in the error label
    });
    m_menu->popup(m_list->viewport()->mapToGlobal(position));
}

void InventoryTab::addCopy()
{
    m_viewModel->addCopy(); // a failure shows in the error label
}

void InventoryTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitSplit();
}

void InventoryTab::fitSplit()
{
    const int besideWidth = m_list->minimumWidth() + m_split->handleWidth() + m_editor->formWidth();
    const Qt::Orientation orientation = m_split->width() >= besideWidth ? Qt::Horizontal : Qt::Vertical;
    if (orientation == m_split->orientation())
        return;
    m_split->setOrientation(orientation);
    if (orientation == Qt::Horizontal) {
        m_split->setSizes({ 420, 580 });
    } else {
        // A few rows of copies above the form.
        const int listHeight = std::clamp(m_split->height() / 3, 90, 220);
        m_split->setSizes({ listHeight, std::max(1, m_split->height() - listHeight) });
    }
}

void InventoryTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_viewModel->selectFirstCopy();
    if (!m_editorReady && !m_readyTimer->isActive())
        m_readyTimer->start();
}

} // namespace Kestrova
