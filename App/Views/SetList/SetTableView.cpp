#include "SetTableView.h"

#include "TileImageCache.h"
#include "Views/Common/ConditionBadge.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TableThumbnail.h"
#include "Views/Common/ViewStyle.h"

#include <KestrovaCore/ConditionVocabulary.h>
#include <ViewModels/SetTableModel.h>

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <cmath>

namespace Kestrova {

namespace {

constexpr int kRowHeight = 40;
const QSize kThumbnailSize(40, 30);

using Column = SetTableModel::Column;
using Role = SetTableModel::Role;

// The least and the ideal width of each column after the thumbnail column, in order.
struct ColumnWidth
{
    int least, ideal;
};
constexpr ColumnWidth kColumnWidths[]
    = { { 70, 90 }, { 150, 250 }, { 80, 120 }, { 50, 60 }, { 60, 70 }, { 80, 100 }, { 70, 90 }, { 80, 100 } };
static_assert(std::size(kColumnWidths) == SetTableModel::columnCountValue - 1);

// The mark drawn after the text of a column when the row's role is true.
struct ColumnMark
{
    Column column;
    Role role;
    const char *symbol;
    QColor (*color)();
};

const ColumnMark kMarks[] = {
    { SetTableModel::setNumberColumn, SetTableModel::IsOwnedRole, "checkmark.circle.fill", &ViewStyle::green },
    { SetTableModel::nameColumn, SetTableModel::IsFavoriteRole, "star.fill", &ViewStyle::yellow },
};

// A cell with a mark: the text 4 points from the left, the mark (a square of the text's height less 4, at
// least 10) 4 points after the text, and room kept for the mark right of the text.
constexpr int kMarkedTextInset = 4;
constexpr int kMarkGap = 4;
int markSide(const QFontMetrics &metrics)
{
    return qMax(10, metrics.height() - 4);
}
int markRoom(const QFontMetrics &metrics)
{
    return markSide(metrics) + 10;
}

// A condition badge stands 4 points from the cell's left; as much room is kept right of it.
constexpr int kBadgeInset = 4;

// The font of a column's texts: the set number's is the monospaced form of the table's font.
QFont columnFont(int column, const QFont &font)
{
    return column == SetTableModel::setNumberColumn ? ViewStyle::monospaced(font) : font;
}

void setCellFont(QStyleOptionViewItem &option, const QFont &font)
{
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
}

// The width of a cell of plain text (option.text) as QStyledItemDelegate sizes it: the style's margins
// around the text.
int textCellWidth(const QStyleOptionViewItem &option)
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), widget).width();
}

// The text's advance rounded up: the elision measures it to the fraction of a pixel.
int markedCellWidth(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    return kMarkedTextInset + int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + markRoom(metrics);
}

int badgeCellWidth(KestrovaCore::OverallCondition condition)
{
    return 2 * kBadgeInset + int(std::ceil(ConditionBadge::badgeSize(condition).width()));
}

// The condition a cell of the condition column shows as a badge, or none (the cell then shows its text).
std::optional<KestrovaCore::OverallCondition> badgeConditionOf(const QModelIndex &index)
{
    if (index.column() != SetTableModel::conditionColumn)
        return std::nullopt;
    return KestrovaCore::fromRawValue<KestrovaCore::OverallCondition>(
        index.data(Role::ConditionRole).toString().toStdString());
}

const ColumnMark *markOf(const QModelIndex &index)
{
    for (const ColumnMark &mark : kMarks)
        if (index.column() == mark.column && index.data(mark.role).toBool())
            return &mark;
    return nullptr;
}

class SetTableCellDelegate : public QStyledItemDelegate
{
public:
    SetTableCellDelegate(TileImageCache &thumbnails, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_thumbnails(thumbnails)
    {
    }

    // What paint() needs: the text in its column's font, a mark after it, a badge in its place.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell(option);
        setCellFont(cell, columnFont(index.column(), option.font));
        QSize size = QStyledItemDelegate::sizeHint(cell, index);
        if (const auto condition = badgeConditionOf(index)) {
            size.setWidth(badgeCellWidth(*condition));
        } else if (markOf(index)) {
            initStyleOption(&cell, index);
            size.setWidth(std::max(size.width(), markedCellWidth(cell.text, cell.font)));
        }
        return QSize(size.width(), qMax(size.height(), kRowHeight));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == 0) {
            paintBackground(painter, option, index);
            paintThumbnail(painter, option, index);
            return;
        }
        if (index.column() == SetTableModel::conditionColumn && paintCondition(painter, option, index))
            return;
        QStyleOptionViewItem textOption(option);
        setCellFont(textOption, columnFont(index.column(), option.font));
        const ColumnMark *marked = markOf(index);
        if (!marked) {
            QStyledItemDelegate::paint(painter, textOption, index);
            return;
        }
        // The text, then the mark 4 points after it.
        initStyleOption(&textOption, index);
        const QFontMetrics metrics(textOption.font);
        const int side = markSide(metrics);
        const QRect textArea = option.rect.adjusted(kMarkedTextInset, 0, -markRoom(metrics), 0);
        const QString text = metrics.elidedText(textOption.text, Qt::ElideRight, textArea.width());
        paintBackground(painter, option, index);
        painter->save();
        painter->setFont(textOption.font);
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                              : option.palette.color(QPalette::Text));
        painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        const QRectF mark(textArea.left() + metrics.horizontalAdvance(text) + kMarkGap,
            option.rect.center().y() - side / 2.0, side, side);
        Symbols::paint(painter, mark, QLatin1String(marked->symbol), marked->color());
        painter->restore();
    }

private:
    // The cell's panel only (selection, alternate row, background brush), for cells whose content is drawn
    // here. Not through QStyledItemDelegate::paint: that reads the index's display text again, and with an
    // invalid index it reuses the role data of the previous cell, so the plain text would show under ours.
    void paintBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem background(option);
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration
            | QStyleOptionViewItem::HasCheckIndicator);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    }

    void paintThumbnail(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        // The empty cell until the thumbnail is there; no progress or failure mark.
        const QVariant url = index.data(Role::ImageURLRole);
        QPixmap pixmap;
        const bool ready = url.isValid() && !url.toString().isEmpty()
            && m_thumbnails.lookup(url.toString(), kThumbnailSize, painter->device()->devicePixelRatioF(), &pixmap)
                == TileImageCache::Status::ready;
        TableThumbnail::paint(painter, QRectF(option.rect), option.palette, ready ? &pixmap : nullptr);
    }

    bool paintCondition(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const auto condition = badgeConditionOf(index);
        if (!condition)
            return false;
        paintBackground(painter, option, index);
        const QSizeF size = ConditionBadge::badgeSize(*condition);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        ConditionBadge::paint(painter,
            QPointF(option.rect.left() + kBadgeInset, option.rect.center().y() - size.height() / 2), *condition,
            selected ? std::optional<QColor>(option.palette.color(QPalette::HighlightedText)) : std::nullopt);
        return true;
    }

    TileImageCache &m_thumbnails;
};

} // namespace

SetTableView::SetTableView(ImageCacheService &images, QWidget *parent)
    : QTableView(parent)
    , m_thumbnails(new TileImageCache(images, TileImageCache::Kind::thumbnail, this))
{
    setItemDelegate(new SetTableCellDelegate(*m_thumbnails, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab go to the next and the previous control, as out of any other list: a table of
    // QTableView's kind would move them from cell to cell and pick each row on the way.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSectionsClickable(true);
    connect(m_thumbnails, &TileImageCache::imageLoaded, viewport(), qOverload<>(&QWidget::update));
    connect(m_thumbnails, &TileImageCache::loadingTick, viewport(), qOverload<>(&QWidget::update));
}

void SetTableView::setModel(QAbstractItemModel *model)
{
    setSortingEnabled(false);
    QTableView::setModel(model);
    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, thumbnailColumnWidth);
    header->setMinimumSectionSize(50);
    // The header must show the stored sort before sorting is on: switching it on sorts by the indicator.
    syncSortIndicator();
    setSortingEnabled(true);
    connect(
        header, &QHeaderView::sortIndicatorChanged, this, &SetTableView::onSortIndicatorChanged, Qt::UniqueConnection);
    // Measured with the sort indicator shown (sorting on), which widens the titles. What the cells can hold
    // does not change with the rows: the columns are measured again only when the model, the font, the
    // style, the locale or the language change.
    m_measured = false;
    fitColumns();
}

bool SetTableView::viewportEvent(QEvent *event)
{
    // Also when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize)
        fitColumns();
    return QTableView::viewportEvent(event);
}

void SetTableView::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
        m_measured = false;
        fitColumns();
        break;
    default:
        break;
    }
    QTableView::changeEvent(event);
}

int SetTableView::cellsWidth(int column) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    setCellFont(option, columnFont(column, font()));
    option.features |= QStyleOptionViewItem::HasDisplay;
    const QFontMetricsF metrics(option.font);
    // Every digit in the font's widest digit, so that any number of that length fits.
    const QLocale locale;
    QString widestDigit = locale.toString(0);
    for (int digit = 1; digit <= 9; ++digit)
        if (const QString text = locale.toString(digit);
            metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widestDigit))
            widestDigit = text;
    const SetTableModel *sets = setListModel();
    const bool marked = column == SetTableModel::setNumberColumn && sets && sets->marksOwnedSets();
    int width = 0;
    for (const QString &form : SetTableModel::cellTextForms(column, locale)) {
        option.text.clear();
        for (const QChar c : form)
            option.text += c.isDigit() ? widestDigit : QString(c);
        width = std::max(width, marked ? markedCellWidth(option.text, option.font) : textCellWidth(option));
    }
    if (column == SetTableModel::conditionColumn)
        for (const auto condition : KestrovaCore::allCases<KestrovaCore::OverallCondition>())
            width = std::max(width, badgeCellWidth(condition));
    return width;
}

void SetTableView::measureColumns()
{
    m_measured = true;
    const QHeaderView *header = horizontalHeader();
    for (int column = 1; column < int(m_cellsWidths.size()); ++column)
        m_cellsWidths[size_t(column)]
            = column < header->count() ? std::max(header->sectionSizeHint(column), cellsWidth(column)) : 0;
}

void SetTableView::showEvent(QShowEvent *event)
{
    fitColumns();
    QTableView::showEvent(event);
}

void SetTableView::fitColumns()
{
    // A hidden table is fitted (and measured) when it is shown.
    if (!isVisible())
        return;
    QHeaderView *header = horizontalHeader();
    const int count = std::min(header->count() - 1, int(std::size(kColumnWidths)));
    if (count <= 0)
        return;
    if (!m_measured)
        measureColumns();
    // A column is never narrower than its header and what its cells can show, except the name and the theme,
    // which are cut short with an ellipsis.
    std::array<ColumnWidth, std::size(kColumnWidths)> widths {};
    int leastSum = 0;
    int idealSum = 0;
    for (int i = 0; i < count; ++i) {
        const int column = i + 1;
        ColumnWidth width = kColumnWidths[i];
        if (column != SetTableModel::nameColumn && column != SetTableModel::themeColumn) {
            width.least = std::max(width.least, m_cellsWidths[size_t(column)]);
            width.ideal = std::max(width.ideal, width.least);
        }
        widths[i] = width;
        leastSum += width.least;
        idealSum += width.ideal;
    }
    // The ideal widths when they fit; else each column gives up the same share of what it has above its
    // least width, down to the least widths (then the table scrolls).
    const int room = viewport()->width() - thumbnailColumnWidth;
    const double share = idealSum <= room ? 1.0
        : leastSum >= room                ? 0.0
                                          : double(room - leastSum) / double(idealSum - leastSum);
    for (int i = 0; i < count; ++i)
        header->resizeSection(i + 1, widths[i].least + int((widths[i].ideal - widths[i].least) * share));
}

void SetTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem row;
    initViewItemOption(&row);
    // Within the view's edges: the row runs on under a scrolled-off column.
    row.rect = rowRect(current).intersected(viewport()->rect());
    row.state |= QStyle::State_HasFocus;
    if (selectionModel() && selectionModel()->isRowSelected(current.row(), current.parent()))
        row.state |= QStyle::State_Selected;
    ViewStyle::paintRowFocus(&painter, row);
}

void SetTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // A click makes its own row current.
    if (event->reason() != Qt::MouseFocusReason && selectionModel())
        if (const QModelIndexList rows = selectionModel()->selectedRows(); !rows.isEmpty())
            selectionModel()->setCurrentIndex(rows.first(), QItemSelectionModel::NoUpdate);
    viewport()->update(rowRect(currentIndex()));
}

void SetTableView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update(rowRect(currentIndex()));
}

void SetTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The view repaints the cells; the ring goes round the row.
    viewport()->update(rowRect(previous));
    viewport()->update(rowRect(current));
}

void SetTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The ring's sides at the view's edges were moved with the rows: it is drawn again where it now goes.
    if (hasFocus())
        viewport()->update(rowRect(currentIndex()));
}

QRect SetTableView::rowRect(const QModelIndex &index) const
{
    if (!index.isValid() || !model())
        return {};
    const int columns = model()->columnCount(index.parent());
    return visualRect(index.siblingAtColumn(0)).united(visualRect(index.siblingAtColumn(columns - 1)));
}

SetTableModel *SetTableView::setListModel() const
{
    return qobject_cast<SetTableModel *>(model());
}

void SetTableView::syncSortIndicator()
{
    const SetTableModel *sets = setListModel();
    if (!sets)
        return;
    const QScopedValueRollback<bool> guard(m_syncing, true);
    QHeaderView *header = horizontalHeader();
    const QSignalBlocker blocker(header);
    header->setSortIndicator(sets->sortIndicatorColumn(), sets->sortIndicatorOrder());
    header->viewport()->update();
}

void SetTableView::onSortIndicatorChanged(int column, Qt::SortOrder)
{
    if (m_syncing)
        return;
    if (const SetTableModel *sets = setListModel(); sets && !sets->isSortable(column))
        syncSortIndicator();
}

} // namespace Kestrova
