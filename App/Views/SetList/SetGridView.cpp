#include "SetGridView.h"

#include "TileImageCache.h"

#include <ViewModels/SetTableModel.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>

namespace Kestrova {

namespace {

// Half the spacing lies inside each cell; the rest of the standard margin is the viewport's.
constexpr int kViewportMargin = 8;

// More tiles than a screen holds.
constexpr int kLayoutBatch = 500;

} // namespace

SetGridView::SetGridView(SetTileDelegate::PieceCountText pieceCountText, ImageCacheService &images, QWidget *parent)
    : QListView(parent)
    , m_images(new TileImageCache(images, TileImageCache::Kind::fullImage, this))
    , m_delegate(new SetTileDelegate(std::move(pieceCountText), *m_images, this))
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    // A large collection is laid out in batches between events: the first tiles show without waiting for
    // the positions of all.
    setLayoutMode(QListView::Batched);
    setBatchSize(kLayoutBatch);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    setViewportMargins(kViewportMargin, kViewportMargin, kViewportMargin, kViewportMargin);
    setMouseTracking(false);
    setItemDelegate(m_delegate);
    viewport()->setAutoFillBackground(true);

    connect(this, &QListView::clicked, this, &SetGridView::tileClicked);
    connect(this, &QListView::activated, this, &SetGridView::tileClicked);
    connect(m_images, &TileImageCache::imageLoaded, viewport(), qOverload<>(&QWidget::update));
    connect(m_images, &TileImageCache::loadingTick, viewport(), qOverload<>(&QWidget::update));
    updateCellSize();
}

void SetGridView::setSelectionTest(std::function<bool(const QModelIndex &)> isSelected)
{
    m_isSelected = isSelected;
    m_delegate->setSelectionTest(std::move(isSelected));
    viewport()->update();
}

void SetGridView::setModel(QAbstractItemModel *model)
{
    if (auto *tiles = qobject_cast<SetTableModel *>(model)) {
        QPointer<SetGridView> self(this);
        tiles->setAccessibleText(
            [self](const QModelIndex &index) { return self ? self->m_delegate->accessibleText(index) : QString(); });
    }
    QListView::setModel(model);
}

void SetGridView::keyPressEvent(QKeyEvent *event)
{
    CursorAction action;
    switch (event->key()) {
    case Qt::Key_Left:
        action = MoveLeft;
        break;
    case Qt::Key_Right:
        action = MoveRight;
        break;
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
    QAbstractItemModel *tiles = model();
    if (!tiles || tiles->rowCount() == 0)
        return;
    // Start from the selected tile; with none, the first key selects the first tile.
    const QModelIndex from = selectedTile();
    QModelIndex to = tiles->index(0, 0);
    if (from.isValid()) {
        setCurrentIndex(from);
        to = moveCursor(action, event->modifiers());
        if (!to.isValid() || to == from)
            return;
    }
    setCurrentIndex(to);
    scrollTo(to);
    emit tileClicked(to);
}

void SetGridView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // A click makes its own tile current.
    if (event->reason() == Qt::MouseFocusReason || !model() || model()->rowCount() == 0)
        return;
    const QModelIndex selected = selectedTile();
    setCurrentIndex(selected.isValid() ? selected : model()->index(0, 0));
}

QModelIndex SetGridView::selectedTile() const
{
    const QAbstractItemModel *tiles = model();
    for (int row = 0; m_isSelected && tiles && row < tiles->rowCount(); ++row)
        if (m_isSelected(tiles->index(row, 0)))
            return tiles->index(row, 0);
    return {};
}

int SetGridView::columnCountForWidth(int width) const
{
    const int cell = SetTileDelegate::minimumTileWidth + SetTileDelegate::tileSpacing;
    return qMax(1, width / cell);
}

void SetGridView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    updateCellSize();
}

void SetGridView::updateCellSize()
{
    // The scroll bar may come and go; lay out for the width without it, so columns do not jump.
    int width = viewport()->width();
    if (verticalScrollBar()->isVisible())
        width += verticalScrollBar()->width();
    // QListView wraps a row that fills the width exactly: keep a few pixels free.
    width -= verticalScrollBar()->sizeHint().width() + 4;
    const int columns = columnCountForWidth(width);
    const int cell = qMax(SetTileDelegate::minimumTileWidth + SetTileDelegate::tileSpacing, width / columns);
    if (cell == m_delegate->cellWidth() && gridSize().isValid())
        return;
    m_delegate->setCellWidth(cell);
    setGridSize(QSize(cell, m_delegate->tileHeight() + SetTileDelegate::tileSpacing));
}

} // namespace Kestrova
