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

namespace Kestrova {

namespace {

constexpr int kRowHeight = 40;
const QSize kThumbnailSize(40, 30);

using Column = SetTableModel::Column;
using Role = SetTableModel::Role;

// The width of each column after the thumbnail column, in order.
constexpr int kColumnWidths[] = { 90, 250, 120, 60, 70, 100, 90, 100 };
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
    for (int i = 0; i < int(std::size(kColumnWidths)) && i + 1 < header->count(); ++i)
        header->resizeSection(i + 1, kColumnWidths[i]);
    header->setMinimumSectionSize(50);
    // The header must show the stored sort before sorting is on: switching it on sorts by the indicator.
    syncSortIndicator();
    setSortingEnabled(true);
    connect(
        header, &QHeaderView::sortIndicatorChanged, this, &SetTableView::onSortIndicatorChanged, Qt::UniqueConnection);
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
