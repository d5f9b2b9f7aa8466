#include "SetTableView.h"

#include "TileImageCache.h"
#include "Views/Common/ConditionBadge.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TableThumbnail.h"
#include "Views/Common/ViewStyle.h"

#include <KestrovaCore/ConditionVocabulary.h>
#include <ViewModels/SetTableModel.h>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>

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

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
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
        if (index.column() == SetTableModel::setNumberColumn)
            textOption.font = ViewStyle::monospaced(option.font);
        const ColumnMark *marked = markOf(index);
        if (!marked) {
            QStyledItemDelegate::paint(painter, textOption, index);
            return;
        }
        // The text, then the mark 4 points after it.
        initStyleOption(&textOption, index);
        const QFontMetrics metrics(textOption.font);
        const int markSide = qMax(10, metrics.height() - 4);
        const QRect textArea = option.rect.adjusted(4, 0, -(markSide + 10), 0);
        const QString text = metrics.elidedText(textOption.text, Qt::ElideRight, textArea.width());
        paintBackground(painter, option, index);
        painter->save();
        painter->setFont(textOption.font);
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                              : option.palette.color(QPalette::Text));
        painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        const QRectF mark(textArea.left() + metrics.horizontalAdvance(text) + 4,
            option.rect.center().y() - markSide / 2.0, markSide, markSide);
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
        const auto condition = KestrovaCore::fromRawValue<KestrovaCore::OverallCondition>(
            index.data(Role::ConditionRole).toString().toStdString());
        if (!condition)
            return false;
        paintBackground(painter, option, index);
        const QSizeF size = ConditionBadge::badgeSize(*condition);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        ConditionBadge::paint(painter, QPointF(option.rect.left() + 4, option.rect.center().y() - size.height() / 2),
            *condition,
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
    fitColumns();
    // Rows that come or go may change what the cells need.
    if (model) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &SetTableView::fitColumns, Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SetTableView::fitColumns, Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::modelReset, this, &SetTableView::fitColumns, Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::layoutChanged, this, &SetTableView::fitColumns, Qt::UniqueConnection);
    }
    // The header must show the stored sort before sorting is on: switching it on sorts by the indicator.
    syncSortIndicator();
    setSortingEnabled(true);
    connect(
        header, &QHeaderView::sortIndicatorChanged, this, &SetTableView::onSortIndicatorChanged, Qt::UniqueConnection);
}

bool SetTableView::viewportEvent(QEvent *event)
{
    // Also when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize)
        fitColumns();
    return QTableView::viewportEvent(event);
}

void SetTableView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    fitColumns();
}

void SetTableView::fitColumns()
{
    if (!isVisible())
        return;
    QHeaderView *header = horizontalHeader();
    const int count = std::min(header->count() - 1, int(std::size(kColumnWidths)));
    if (count <= 0)
        return;
    // A column is never narrower than its header and the cells shown, except the name and the theme, which
    // are cut short with an ellipsis.
    std::array<ColumnWidth, std::size(kColumnWidths)> widths {};
    int leastSum = 0;
    int idealSum = 0;
    for (int i = 0; i < count; ++i) {
        const int column = i + 1;
        ColumnWidth width = kColumnWidths[i];
        if (column != SetTableModel::nameColumn && column != SetTableModel::themeColumn) {
            width.least = std::max({ width.least, header->sectionSizeHint(column), sizeHintForColumn(column) });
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
