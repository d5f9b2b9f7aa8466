#include "SetTableView.h"

#include "TileImageCache.h"
#include "Views/Common/ConditionBadge.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TableThumbnail.h"
#include "Views/Common/ViewStyle.h"

#include <KestrovaCore/ConditionVocabulary.h>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace Kestrova {

namespace {

constexpr int kRowHeight = 40;
const QSize kThumbnailSize(40, 30);

class SetTableCellDelegate : public QStyledItemDelegate
{
public:
    SetTableCellDelegate(const SetTableView::Configuration &configuration, TileImageCache &thumbnails, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_configuration(configuration)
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
        if (index.column() == m_configuration.conditionColumn && paintCondition(painter, option, index))
            return;
        QStyleOptionViewItem textOption(option);
        if (m_configuration.monospacedColumns.contains(index.column()))
            textOption.font = ViewStyle::monospaced(option.font);
        const bool marked
            = index.column() == m_configuration.markColumn && index.data(m_configuration.markRole).toBool();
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
        Symbols::paint(painter, mark, m_configuration.markSymbol, m_configuration.markColor);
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
        const QVariant url = index.data(m_configuration.imageURLRole);
        QPixmap pixmap;
        const bool ready = url.isValid() && !url.toString().isEmpty()
            && m_thumbnails.lookup(url.toString(), kThumbnailSize, painter->device()->devicePixelRatioF(), &pixmap)
                == TileImageCache::Status::ready;
        TableThumbnail::paint(painter, QRectF(option.rect), option.palette, ready ? &pixmap : nullptr);
    }

    bool paintCondition(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const auto condition = KestrovaCore::fromRawValue<KestrovaCore::OverallCondition>(
            index.data(m_configuration.conditionRole).toString().toStdString());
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

    const SetTableView::Configuration &m_configuration;
    TileImageCache &m_thumbnails;
};

} // namespace

SetTableView::SetTableView(const Configuration &configuration, ImageCacheService &images, QWidget *parent)
    : QTableView(parent)
    , m_configuration(configuration)
    , m_thumbnails(new TileImageCache(images, TileImageCache::Kind::thumbnail, this))
{
    setItemDelegate(new SetTableCellDelegate(m_configuration, *m_thumbnails, this));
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
    for (int i = 0; i < m_configuration.widths.size() && i + 1 < header->count(); ++i) {
        header->resizeSection(i + 1, m_configuration.widths[i].second);
    }
    header->setMinimumSectionSize(50);
    // The header must show the stored sort before sorting is on: switching it on sorts by the indicator.
    syncSortIndicator();
    setSortingEnabled(true);
    connect(
        header, &QHeaderView::sortIndicatorChanged, this, &SetTableView::onSortIndicatorChanged, Qt::UniqueConnection);
}

void SetTableView::syncSortIndicator()
{
    if (!m_configuration.sortIndicator)
        return;
    const auto [column, order] = m_configuration.sortIndicator();
    const QScopedValueRollback<bool> guard(m_syncing, true);
    QHeaderView *header = horizontalHeader();
    const QSignalBlocker blocker(header);
    header->setSortIndicator(column, order);
    header->viewport()->update();
}

void SetTableView::onSortIndicatorChanged(int column, Qt::SortOrder)
{
    if (m_syncing)
        return;
    if (m_configuration.isSortable && !m_configuration.isSortable(column))
        syncSortIndicator();
}

} // namespace Kestrova
