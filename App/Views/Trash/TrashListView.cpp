/*
 * Lists trashed copies in hand-painted two-line rows, with an empty-state overlay on the list's
 * viewport, a red error line and a bottom bar whose Empty Trash button opens a confirmation. The
 * list's selection and the view model's selectedCopy mirror each other: followSelection pushes the
 * view model's selection into the list, and onListSelectionChanged pushes the list's selection
 * into the view model. m_syncing stops each direction from echoing the other. It is also raised by
 * the model's "about to" signals and lowered after the matching change, so selection changes
 * caused by model changes never count as the user's. updateState shows or hides the empty state,
 * the bar and the error, and keeps an open confirmation in step with the count.
 */
#include "TrashListView.h"

#include "Views/Common/EmptyStateView.h"
#include "Views/Common/KeyboardHandOff.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/StripRoom.h"
#include "Views/Common/ViewStyle.h"

#include <Store/ObjectID.h>
#include <ViewModels/ObjectSelection.h>
#include <ViewModels/TrashListModel.h>
#include <ViewModels/TrashListViewModel.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

// Pixel spacings shared by the row delegate's size and painting.
constexpr int kLineSpacing = 4;
constexpr int kRowMargin = 2;
constexpr int kDateSpacing = 8;
constexpr int kSideMargin = 8;

// One row: the name on one line, under it the set number (monospaced, dimmed) and the trashed date
// (faint), both in caption text.
class TrashRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height reserves 2 × kRowMargin + 6 = 10 pixels, which matches paint's inset of
    // kRowMargin + 3 at both top and bottom. With a body height of 16 and a caption height of 13,
    // for example, a row is 10 + 16 + 4 + 13 = 43 pixels tall. The width of 200 is nominal.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QFontMetrics body(option.font);
        const QFontMetrics caption(ViewStyle::caption());
        return QSize(200, 2 * kRowMargin + 6 + body.height() + kLineSpacing + caption.height());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style draws only the row's background, selection and hover; the text and the display
        // feature are removed so that the style paints no text over the hand-drawn lines.
        QStyleOptionViewItem background(option);
        initStyleOption(&background, index);
        background.text.clear();
        background.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget *widget = option.widget;
        // Without a widget in the option, the application's style draws the panel.
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        // In a selected row, every line uses the highlighted text colour; the dimmed and faint
        // colours below apply only to unselected rows.
        const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // The text area is inset 8 pixels at each side and 5 pixels at the top and bottom.
        const QRect area = option.rect.adjusted(kSideMargin, kRowMargin + 3, -kSideMargin, -(kRowMargin + 3));
        const QFontMetrics body(option.font);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(text);
        const QRect nameRect(area.left(), area.top(), area.width(), body.height());
        // The name is elided at the right to fit on one line of the body font.
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            body.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));

        const QFont caption = ViewStyle::caption();
        const QFont number = ViewStyle::monospaced(caption);
        // QRect::bottom() is top + height − 1, so the + 1 makes the caption line begin exactly
        // kLineSpacing pixels below the name.
        const int top = nameRect.bottom() + 1 + kLineSpacing;
        int x = area.left();
        const QString setNumber = index.data(TrashListModel::SetNumberTextRole).toString();
        if (!setNumber.isEmpty()) {
            const QFontMetrics metrics(number);
            painter->setFont(number);
            painter->setPen(selected ? text : ViewStyle::secondaryText(option.palette));
            painter->drawText(QRect(x, top, area.right() - x, metrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, setNumber);
            // The date starts after the set number's drawn width plus 8 pixels; with no set
            // number, it starts at the left edge.
            x += metrics.horizontalAdvance(setNumber) + kDateSpacing;
        }
        const QVariant date = index.data(TrashListModel::TrashedDateTextRole);
        // The date is drawn only when the model returns one and space is left after the set
        // number; it is elided to the remaining width.
        if (date.isValid() && x < area.right()) {
            const QFontMetrics metrics(caption);
            painter->setFont(caption);
            painter->setPen(selected ? text : ViewStyle::tertiaryText(option.palette));
            painter->drawText(QRect(x, top, area.right() - x, metrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                metrics.elidedText(date.toString(), Qt::ElideRight, area.right() - x));
        }
        painter->restore();
        // The focus frame is drawn after the painter state is restored, over the finished row.
        ViewStyle::paintRowFocus(painter, option);
    }
};

// The count fills the %n plural, so 3 gives "Delete 3 Sets".
QString deleteCountText(int count)
{
    //% "Delete %n Set(s)"
    return qtTrId("trash.empty.deleteCount %lld", count);
}

} // namespace

TrashListView::TrashListView(std::unique_ptr<TrashListViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_list(new QListView(this))
    , m_bottomBar(new QWidget(this))
    , m_emptyButton(new QPushButton(m_bottomBar))
    , m_error(new PlainLabel(this))
{
    setObjectName(QStringLiteral("trashList"));

    //% "Trash"
    auto *title = new PlainLabel(qtTrId("trash.title"), this);
    title->setFont(ViewStyle::title2());
    title->setContentsMargins(ViewStyle::standardMargin, 12, ViewStyle::standardMargin, 8);

    // Rows that move are not the user's choice: the window's selection stays as it is. The list
    // itself picks a neighbour of a removed selected row before the removal; these guards are connected before
    // the list's own handlers, the releases after them.
    QAbstractItemModel *model = m_viewModel->model();
    const auto hold = [this] { m_syncing = true; };
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, hold);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, hold);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, hold);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, hold);
    // The model is set only after the hold connections exist, so those guards run before the
    // list's own handlers.
    m_list->setModel(model);
    m_list->setItemDelegate(new TrashRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setAlternatingRowColors(false);
    //% "Trash"
    m_list->setAccessibleName(qtTrId("trash.title"));

    //% "Trash is Empty"
    m_emptyState = new EmptyStateView(QStringLiteral("trash"), qtTrId("trash.empty"), QString(), m_list);
    m_emptyState->setObjectName(QStringLiteral("trashEmptyState"));
    // Clicks pass through the overlay to the list underneath.
    m_emptyState->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The geometry is set once here, then kept in step by the event filter installed on the
    // viewport.
    m_emptyState->setGeometry(m_list->viewport()->geometry());
    m_list->viewport()->installEventFilter(this);

    m_bottomBar->setObjectName(QStringLiteral("trashBottomBar"));
    // The bar fills its own background instead of showing whatever lies behind it.
    m_bottomBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_bottomBar);
    bar->setContentsMargins(8, 8, 8, 8);
    //% "Empty Trash"
    m_emptyButton->setText(qtTrId("trash.empty.button"));
    m_emptyButton->setFont(ViewStyle::caption());
    ViewStyle::setButtonTextColor(m_emptyButton, ViewStyle::red());
    // The stretches on both sides centre the button in the bar.
    bar->addStretch(1);
    bar->addWidget(m_emptyButton);
    bar->addStretch(1);
    // It stays above a notice that lies over the window's bottom edge.
    StripRoom::pin(m_bottomBar);

    m_error->setObjectName(QStringLiteral("trashError"));
    m_error->setWordWrap(true);
    m_error->setContentsMargins(8, 4, 8, 4);
    ViewStyle::setTextColor(m_error, ViewStyle::red());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_error);
    layout->addWidget(m_bottomBar);

    connect(m_emptyButton, &QPushButton::clicked, this, &TrashListView::askToEmpty);
    connect(m_viewModel.get(), &TrashListViewModel::countChanged, this, &TrashListView::updateState);
    connect(m_viewModel.get(), &TrashListViewModel::errorChanged, this, &TrashListView::updateState);
    // A selection made elsewhere, for example by the window, moves the list's highlight.
    connect(&m_viewModel->selectedCopy(), &ObjectSelection::changed, this, &TrashListView::followSelection);
    connect(
        m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TrashListView::onListSelectionChanged);
    // After a move, layout change or reset, the list may have chosen a different row. Lowering the
    // guard and calling followSelection puts the view model's selection back on the list.
    const auto release = [this] {
        m_syncing = false;
        followSelection();
    };
    // A selected copy that left the trash (restored, or deleted for good) is no longer selected: the
    // detail follows what is left in the list.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_syncing = false;
        const auto &id = m_viewModel->selectedCopy().objectID();
        // rowOf returns a negative row when the copy is gone; restoring the selected copy, for
        // example, clears the selection here.
        if (id && m_viewModel->model()->rowOf(*id) < 0)
            m_viewModel->selectedCopy().clear();
        followSelection();
    });
    connect(model, &QAbstractItemModel::rowsMoved, this, release);
    connect(model, &QAbstractItemModel::layoutChanged, this, release);
    connect(model, &QAbstractItemModel::modelReset, this, release);
    // Inserted rows can bring the selected copy into the list, so the highlight is looked up
    // again; inserts raise no guard.
    connect(model, &QAbstractItemModel::rowsInserted, this, &TrashListView::followSelection);

    // Sets the initial visibility and the initial highlight from the current state.
    updateState();
    followSelection();
}

TrashListView::~TrashListView() = default;

bool TrashListView::eventFilter(QObject *watched, QEvent *event)
{
    // The empty state covers the list's viewport wherever the list lays it out. The list does so on its own
    // resize, which a hidden list receives only when shown: after this view's resize, and with none of its own.
    if (watched == m_list->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        m_emptyState->setGeometry(m_list->viewport()->geometry());
    // Events are never consumed; the viewport still handles its own resize and move.
    return QWidget::eventFilter(watched, event);
}

void TrashListView::updateState()
{
    const int count = m_viewModel->count();
    // The overlay shows only while the trash holds no copy.
    m_emptyState->setVisible(count == 0);
    // The bar goes with the last copy: the keyboard of its Empty Trash stays in the trash, on the list.
    if (count == 0)
        KeyboardHandOff::handOver(m_bottomBar, m_list);
    m_bottomBar->setVisible(count > 0);
    m_error->setText(m_viewModel->error());
    m_error->setVisible(!m_viewModel->error().isEmpty());
    // An open confirmation follows the count: it is rejected when nothing is left, and otherwise
    // its button is relabelled, so 5 copies shrinking to 4 reads "Delete 4 Sets".
    if (m_confirmation) {
        if (count == 0)
            m_confirmation->reject(); // nothing left to delete
        else
            m_confirmButton->setText(deleteCountText(count));
    }
}

void TrashListView::askToEmpty()
{
    // Only one confirmation can be open at a time, and none opens for an empty trash.
    if (m_confirmation || m_viewModel->count() == 0)
        return;
    m_confirmation = new QMessageBox(this);
    m_confirmation->setObjectName(QStringLiteral("emptyTrashConfirmation"));
    m_confirmation->setIcon(QMessageBox::Warning);
    // Plain text keeps any translated text from being read as markup.
    m_confirmation->setTextFormat(Qt::PlainText);
    //% "Empty Trash?"
    m_confirmation->setWindowTitle(qtTrId("trash.empty.confirm"));
    m_confirmation->setText(qtTrId("trash.empty.confirm"));
    //% "The sets in the trash are deleted for good. This cannot be undone."
    m_confirmation->setInformativeText(qtTrId("trash.empty.warning"));
    // The button is kept so updateState can relabel it and the finished handler can recognise it.
    m_confirmButton = m_confirmation->addButton(deleteCountText(m_viewModel->count()), QMessageBox::DestructiveRole);
    m_confirmation->addButton(QMessageBox::Cancel);
    // Cancel is the default, so pressing Enter does not delete anything.
    m_confirmation->setDefaultButton(QMessageBox::Cancel);
    // open() returns at once; the answer arrives through finished.
    m_confirmation->setWindowModality(Qt::WindowModal);
    connect(m_confirmation, &QMessageBox::finished, this, [this] {
        // The members are cleared before emptyTrash runs, so an updateState triggered by emptying
        // no longer sees the closing box. The box is deleted later because this code runs inside
        // its own signal.
        QMessageBox *box = m_confirmation;
        // Cancel, Escape, closing the box, or the rejection in updateState all leave clickedButton
        // different from the destructive button.
        const bool confirmed = box->clickedButton() == m_confirmButton;
        m_confirmation = nullptr;
        m_confirmButton = nullptr;
        box->deleteLater();
        if (confirmed) {
            // A failure shows through the view model's error.
            m_viewModel->emptyTrash();
        }
    });
    m_confirmation->open();
}

void TrashListView::followSelection()
{
    if (m_syncing)
        return;
    // The rollback lowers the guard on every return, so the selection change set off below is
    // ignored by onListSelectionChanged while it is still raised.
    const QScopedValueRollback guard(m_syncing, true);
    const auto &id = m_viewModel->selectedCopy().objectID();
    const int row = id ? m_viewModel->model()->rowOf(*id) : -1;
    // When no copy is selected, or the selected copy has no row, the highlight is cleared.
    if (row < 0) {
        m_list->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_viewModel->model()->index(row, 0);
    // Making the row current as well as selected moves keyboard navigation to it.
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void TrashListView::onListSelectionChanged()
{
    if (m_syncing)
        return;
    const QScopedValueRollback guard(m_syncing, true);
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // A cleared highlight, for example after a Ctrl+click, clears the view model's selection.
    if (selected.isEmpty()) {
        m_viewModel->selectedCopy().clear();
        return;
    }
    // Single selection with one column leaves at most one index; its ObjectIDRole value becomes
    // the selected copy.
    m_viewModel->selectedCopy().setObjectID(selected.first().data(TrashListModel::ObjectIDRole).value<ObjectID>());
}

} // namespace Kestrova
