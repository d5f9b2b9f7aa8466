/*
 * Shows the inventory as a read-only table with a header and a footer. The header holds the title
 * and a search box, and an error line sits below it. The table is drawn by InventoryCellDelegate
 * from the model's CellStyleRole. The footer shows counts, totals and a date-range toggle. The
 * search box, the toggle and the date pickers push their values into the
 * InventorySpreadsheetViewModel, and its signals come back through updateFooter, updateDateBar and
 * updateClearButton. The date bar exists only while the filter is open: it is built on opening,
 * inserted between the header and the error line, and deleted on closing. Its picker and Clear
 * pointers are null while it is closed.
 */
#include "InventorySpreadsheetView.h"

#include "OptionalDatePicker.h"
#include "Views/Common/ConditionBadge.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/PriceLabel.h"
#include "Views/Common/StripRoom.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"

#include <ViewModels/InventorySpreadsheetModel.h>
#include <ViewModels/InventorySpreadsheetViewModel.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

using Model = InventorySpreadsheetModel;
using Style = InventorySpreadsheetModel::CellStyle;

// Used twice, as the delegate's minimum row height and as the table's default row height, so every
// row is at least this tall.
constexpr int kRowHeight = 28;

// Takes the font by value and returns a Medium-weight copy, leaving the shared caption font as it
// was.
QFont mediumWeight(QFont font)
{
    font.setWeight(QFont::Medium);
    return font;
}

// Draws each cell by its style: fonts, the dimmed and faint levels, the red disposal word and the
// condition badge.
class InventoryCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is raised. A base height of 20 becomes 28, while 32 stays 32.
        return QSize(size.width(), qMax(size.height(), kRowHeight));
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The model's CellStyleRole int is cast to the enum, and that value chooses the font and
        // the text colour.
        const auto style = Style(index.data(Model::CellStyleRole).toInt());
        // The colour stays invalid for styles that only change the font, so the palette's normal
        // Text colour remains.
        QColor color;
        switch (style) {
        case Style::plain:
        case Style::conditionBadge:
            break;
        case Style::monospaced:
            option->font = ViewStyle::monospaced(option->font);
            break;
        case Style::money:
            option->font = PriceLabel::tabularDigits(option->font);
            break;
        case Style::caption:
            option->font = ViewStyle::caption();
            break;
        case Style::secondaryCaption:
            option->font = ViewStyle::caption();
            color = ViewStyle::secondaryText(option->palette);
            break;
        case Style::placeholder:
            color = ViewStyle::tertiaryText(option->palette);
            break;
        case Style::disposalWord:
            option->font = ViewStyle::caption();
            color = ViewStyle::red();
            break;
        }
        // Only a style that picked a colour overrides the palette's Text role.
        if (color.isValid())
            option->palette.setColor(QPalette::Text, color);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only condition-badge cells are drawn by hand; every other cell gets the default painting
        // after the style changes above.
        if (Style(index.data(Model::CellStyleRole).toInt()) != Style::conditionBadge) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem background(option);
        // This calls the base initStyleOption rather than the override, so badge cells keep their
        // plain style options.
        QStyledItemDelegate::initStyleOption(&background, index);
        background.text.clear();
        // The text is cleared and the display feature removed, so the panel draws the cell
        // background without the raw condition value.
        background.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget *widget = option.widget;
        // Falls back to the application style when the option names no widget.
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
        const auto condition = KestrovaCore::fromRawValue<KestrovaCore::OverallCondition>(
            index.data(Model::ConditionRole).toString().toStdString());
        // An empty or unrecognised condition string leaves just the background.
        if (!condition)
            return;
        const QSizeF size = ConditionBadge::badgeSize(*condition);
        // The badge sits 4 px from the cell's left edge, centred vertically. For a cell with top
        // 100 and height 28, the centre y is 113; a 16 px badge then starts at 105.
        ConditionBadge::paint(
            painter, QPointF(option.rect.left() + 4, option.rect.center().y() - size.height() / 2), *condition);
    }
};

} // namespace

// All child widgets are created in the initialiser list with this view as parent, and the view
// owns its view model.
InventorySpreadsheetView::InventorySpreadsheetView(
    std::unique_ptr<InventorySpreadsheetViewModel> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_search(new QLineEdit(this))
    , m_table(new QTableView(this))
    , m_error(new PlainLabel(this))
    , m_itemCount(new PlainLabel(this))
    , m_inStock(new PlainLabel(this))
    , m_disposed(new PlainLabel(this))
    , m_dateButton(new QToolButton(this))
    , m_totalPaid(new PlainLabel(this))
    , m_totalSold(new PlainLabel(this))
{
    setObjectName(QStringLiteral("inventorySpreadsheet"));

    // Title and search.
    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(ViewStyle::standardMargin, 10, ViewStyle::standardMargin, 10);
    //% "Inventory"
    auto *title = new PlainLabel(qtTrId("inventory.title"), header);
    title->setFont(ViewStyle::title2());
    //% "Search inventory"
    m_search->setPlaceholderText(qtTrId("inventory.search.prompt"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setMaximumWidth(260);
    headerLayout->addWidget(title);
    headerLayout->addStretch(1);
    headerLayout->addWidget(m_search);
    // Every keystroke goes straight to the view model's search text.
    connect(m_search, &QLineEdit::textChanged, m_viewModel.get(), &InventorySpreadsheetViewModel::setSearchText);

    // The table: read-only, no selection, headers that do not sort.
    m_table->setModel(m_viewModel->tableModel());
    // The delegate is parented to the table and deleted with it.
    m_table->setItemDelegate(new InventoryCellDelegate(m_table));
    // No selection, no editing, no focus and no context menu make the table display-only.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setContextMenuPolicy(Qt::NoContextMenu);
    m_table->setSortingEnabled(false);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->hide();
    // Matches the delegate's minimum, so rows do not resize as badge cells appear.
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // (minimum, ideal) widths; the year is fixed.
    const QPair<int, int> widths[Model::columnCountValue] = { { 80, 100 }, { 120, 200 }, { 50, 50 }, { 60, 80 },
        { 50, 80 }, { 60, 80 }, { 70, 85 }, { 60, 80 }, { 70, 85 }, { 70, 85 } };
    // No column can be dragged narrower than 50 px.
    m_table->horizontalHeader()->setMinimumSectionSize(50);
    for (int column = 0; column < Model::columnCountValue; ++column)
        m_table->setColumnWidth(column, widths[column].second);
    // The year column cannot be resized.
    m_table->horizontalHeader()->setSectionResizeMode(Model::yearColumn, QHeaderView::Fixed);

    m_error->setObjectName(QStringLiteral("inventoryError"));
    // Word wrap lets a long error grow downwards instead of widening the view; updateFooter hides
    // the label while the error is empty.
    m_error->setWordWrap(true);
    m_error->setContentsMargins(ViewStyle::standardMargin, 6, ViewStyle::standardMargin, 6);
    ViewStyle::setTextColor(m_error, ViewStyle::red());

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    // Footer.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("inventoryFooter"));
    footer->setAutoFillBackground(true);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(ViewStyle::standardMargin, 8, ViewStyle::standardMargin, 8);
    // Every footer label gets the caption font; the item count and the two totals then get a
    // Medium-weight copy.
    for (PlainLabel *label : { m_itemCount, m_inStock, m_disposed, m_totalPaid, m_totalSold })
        label->setFont(ViewStyle::caption());
    m_itemCount->setFont(mediumWeight(ViewStyle::caption()));
    m_totalPaid->setFont(mediumWeight(ViewStyle::caption()));
    m_totalSold->setFont(mediumWeight(ViewStyle::caption()));
    // The secondary colour comes from the palette at construction time.
    ViewStyle::setTextColor(m_inStock, ViewStyle::secondaryText(palette()));
    ViewStyle::setTextColor(m_disposed, ViewStyle::red());
    ViewStyle::setTextColor(m_totalSold, ViewStyle::green());
    m_itemCount->setObjectName(QStringLiteral("itemCount"));
    m_inStock->setObjectName(QStringLiteral("inStockCount"));
    m_disposed->setObjectName(QStringLiteral("disposedCount"));
    m_totalPaid->setObjectName(QStringLiteral("totalPaid"));
    m_totalSold->setObjectName(QStringLiteral("totalSold"));
    m_dateButton->setObjectName(QStringLiteral("dateRangeButton"));
    //% "Date Range"
    m_dateButton->setText(qtTrId("inventory.filter.date"));
    m_dateButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_dateButton->setAutoRaise(true);
    m_dateButton->setFont(ViewStyle::caption());
    footerLayout->addWidget(m_itemCount);
    footerLayout->addWidget(m_inStock);
    footerLayout->addWidget(m_disposed);
    footerLayout->addStretch(1);
    footerLayout->addWidget(m_dateButton);
    footerLayout->addWidget(m_totalPaid);
    footerLayout->addWidget(m_totalSold);
    // The button only toggles the view model's flag. The bar itself follows through
    // showDateFilterChanged and updateDateBar.
    connect(m_dateButton, &QToolButton::clicked, m_viewModel.get(), &InventorySpreadsheetViewModel::toggleDateFilter);
    // It stays above a notice that lies over the window's bottom edge.
    StripRoom::pin(footer);

    auto *layout = new QVBoxLayout(this);
    // With no margins or spacing, the header, table, divider and footer sit edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Layout order: header, error, table (which takes all spare height), divider, footer. The date
    // bar is inserted at index 1, below the header.
    layout->addWidget(header);
    layout->addWidget(m_error);
    layout->addWidget(m_table, 1);
    layout->addWidget(divider);
    layout->addWidget(footer);

    // A change of rows or of the error text redraws the whole footer, the error line included.
    connect(
        m_viewModel.get(), &InventorySpreadsheetViewModel::rowsChanged, this, &InventorySpreadsheetView::updateFooter);
    connect(m_viewModel.get(), &InventorySpreadsheetViewModel::errorTextChanged, this,
        &InventorySpreadsheetView::updateFooter);
    connect(m_viewModel.get(), &InventorySpreadsheetViewModel::showDateFilterChanged, this,
        &InventorySpreadsheetView::updateDateBar);
    // Only the Clear button depends on the chosen dates, so date changes update nothing else.
    connect(m_viewModel.get(), &InventorySpreadsheetViewModel::filterDatesChanged, this,
        &InventorySpreadsheetView::updateClearButton);
    // Both run once here, so the footer and the date toggle start in the view model's state.
    updateFooter();
    updateDateBar();
}

InventorySpreadsheetView::~InventorySpreadsheetView() = default;

// The labels are returned as plain QLabel.
QLabel *InventorySpreadsheetView::itemCountLabel() const
{
    return m_itemCount;
}

QLabel *InventorySpreadsheetView::inStockLabel() const
{
    return m_inStock;
}

QLabel *InventorySpreadsheetView::disposedLabel() const
{
    return m_disposed;
}

QLabel *InventorySpreadsheetView::totalPaidLabel() const
{
    return m_totalPaid;
}

QLabel *InventorySpreadsheetView::totalSoldLabel() const
{
    return m_totalSold;
}

QLabel *InventorySpreadsheetView::errorLabel() const
{
    return m_error;
}

void InventorySpreadsheetView::updateFooter()
{
    const InventorySpreadsheetViewModel &vm = *m_viewModel;
    //% "%n item(s)"
    m_itemCount->setText(qtTrId("inventory.itemCount.%lld", vm.rowCount()));
    //% "%1 in stock"
    m_inStock->setText(qtTrId("inventory.inStock.%lld").arg(vm.inStockCount()));
    // A count of zero hides its label; for example, no disposed items means no red "disposed"
    // text.
    m_inStock->setVisible(vm.inStockCount() > 0);
    //% "%1 disposed"
    m_disposed->setText(qtTrId("inventory.disposed.%lld").arg(vm.disposedCount()));
    m_disposed->setVisible(vm.disposedCount() > 0);
    //% "Paid: %1"
    m_totalPaid->setText(
        qtTrId("inventory.totalPaid.%@").arg(InventorySpreadsheetViewModel::totalsText(vm.totalPaid())));
    // A totals label is hidden while its totals are empty.
    m_totalPaid->setVisible(!vm.totalPaid().isEmpty());
    //% "Sold: %1"
    m_totalSold->setText(
        qtTrId("inventory.totalSold.%@").arg(InventorySpreadsheetViewModel::totalsText(vm.totalSold())));
    m_totalSold->setVisible(!vm.totalSold().isEmpty());
    m_error->setText(vm.errorText());
    // The error line takes no room while there is no error.
    m_error->setVisible(!vm.errorText().isEmpty());
}

void InventorySpreadsheetView::updateDateBar()
{
    // The toggle's colour and icon are redone on every call, so they follow the flag whether the
    // bar is being built, kept or removed.
    const bool open = m_viewModel->showDateFilter();
    const QColor color = open ? ViewStyle::accent(palette()) : ViewStyle::secondaryText(palette());
    ViewStyle::setButtonTextColor(m_dateButton, color);
    m_dateButton->setIcon(Symbols::icon(QStringLiteral("calendar"), color));
    Symbols::tag(m_dateButton, QStringLiteral("calendar"));
    m_dateButton->setChecked(open);

    if (!open) {
        // Closing removes the pickers: the next opening makes fresh, unticked ones.
        if (m_dateBar) {
            // deleteLater removes the bar and its children once control returns to the event loop.
            // The pointers are nulled now, so updateClearButton and the Clear handler do nothing
            // in the meantime.
            m_dateBar->deleteLater();
            m_dateBar = nullptr;
            m_fromPicker = nullptr;
            m_toPicker = nullptr;
            m_clearButton = nullptr;
        }
        return;
    }
    // An open bar is kept as it is; nothing is rebuilt.
    if (m_dateBar)
        return;
    m_dateBar = new QWidget(this);
    m_dateBar->setObjectName(QStringLiteral("dateRangeBar"));
    m_dateBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_dateBar);
    bar->setContentsMargins(ViewStyle::standardMargin, 6, ViewStyle::standardMargin, 6);
    bar->setSpacing(16);
    //% "Date Range:"
    auto *caption = new PlainLabel(qtTrId("inventory.filter.dateRange"), m_dateBar);
    caption->setFont(ViewStyle::caption());
    ViewStyle::setTextColor(caption, ViewStyle::secondaryText(palette()));
    // Both pickers are given the same current time.
    const QDateTime now = QDateTime::currentDateTime();
    //% "From"
    m_fromPicker
        = new OptionalDatePicker(qtTrId("inventory.filter.from"), m_viewModel->filterDateFrom(), now, m_dateBar);
    //% "To"
    m_toPicker = new OptionalDatePicker(qtTrId("inventory.filter.to"), m_viewModel->filterDateTo(), now, m_dateBar);
    //% "Clear"
    m_clearButton = new QPushButton(qtTrId("inventory.filter.clear"), m_dateBar);
    m_clearButton->setFont(ViewStyle::caption());
    bar->addWidget(caption);
    bar->addWidget(m_fromPicker);
    bar->addWidget(m_toPicker);
    bar->addWidget(m_clearButton);
    bar->addStretch(1);
    // Picker changes go to the view model, which answers through filterDatesChanged and
    // updateClearButton.
    connect(m_fromPicker, &OptionalDatePicker::dateChanged, m_viewModel.get(),
        &InventorySpreadsheetViewModel::setFilterDateFrom);
    connect(m_toPicker, &OptionalDatePicker::dateChanged, m_viewModel.get(),
        &InventorySpreadsheetViewModel::setFilterDateTo);
    // The pickers are checked for null because the handler holds member pointers, which closing
    // the bar nulls.
    connect(m_clearButton, &QPushButton::clicked, this, [this] {
        // Both boxes are unticked, so that no date stays shown that no longer applies.
        for (OptionalDatePicker *picker : { m_fromPicker, m_toPicker })
            if (picker)
                picker->checkBox()->setChecked(false);
        // The view model's dates are cleared after the boxes have been unticked.
        m_viewModel->clearDateFilter();
    });
    // The cast relies on the view's layout being the QVBoxLayout made in the constructor. Index 1
    // places the bar between the header and the error line.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_dateBar);
    // Clear is shown at once only if a date is already set.
    updateClearButton();
}

void InventorySpreadsheetView::updateClearButton()
{
    // Clear is visible while at least one date is set; with the bar closed, the call does nothing.
    if (m_clearButton)
        m_clearButton->setVisible(m_viewModel->filterDateFrom() || m_viewModel->filterDateTo());
}

} // namespace Kestrova
