/*
 * Finds a table row's thumbnail without waiting, and paints the thumbnail cell. localImage looks
 * first in the image cache's in-memory thumbnail store, then in the thumbnail folder's file under
 * the same key, and puts a decoded file back into the store. paint draws the faint rounded cell
 * and, over it, whatever pixmap the caller made from that image.
 */
#include "TableThumbnail.h"

#include "ViewStyle.h"

#include <Services/Images/ImageCacheService.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace Kestrova::TableThumbnail {

std::optional<QImage> localImage(ImageCacheService &images, const QString &url)
{
    if (url.isEmpty())
        return std::nullopt;
    const QString key = ImageCacheService::cacheKey(url);
    // A null image in the store counts as a miss, so the file on disk is tried instead.
    if (auto found = images.thumbnailCache().object(key); found && !found->isNull())
        return found;
    QFile file(QDir(images.thumbnailFolder()).filePath(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QImage image;
    // An empty file is rejected before decoding. Any failure returns nullopt and leaves the store
    // untouched.
    if (bytes.isEmpty() || !image.loadFromData(bytes) || image.isNull())
        return std::nullopt;
    // The cost is the encoded byte count, not the decoded image size.
    images.thumbnailCache().insert(key, image, bytes.size());
    return image;
}

void paint(QPainter *painter, const QRectF &rect, const QPalette &palette, const QPixmap *picture)
{
    // The cell is always 40 x 30, centred in `rect`, even when `rect` is smaller. For example, a
    // rect of 100 x 20 at the origin has centre (50,10), which gives a cell starting at (30,-5).
    const QRectF cell(rect.center() - QPointF(width / 2.0, height / 2.0), QSizeF(width, height));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(cell, cornerRadius, cornerRadius);
    painter->fillPath(clip, ViewStyle::quaternaryFill(palette));
    if (picture && !picture->isNull()) {
        // The clip is set only after the fill, so it cuts just the picture to the rounded corners.
        // restore() drops the clip again.
        painter->setClipPath(clip);
        // Fitting by device-independent size keeps a high-DPI pixmap from drawing at its pixel
        // size. An 80 x 60 pixmap at ratio 2 is 40 x 30 and fills the cell exactly. A 60 x 60
        // picture at ratio 1 becomes 30 x 30, with 5 left on each side.
        const QSizeF size = picture->deviceIndependentSize().scaled(cell.size(), Qt::KeepAspectRatio);
        painter->drawPixmap(QRectF(cell.center() - QPointF(size.width() / 2, size.height() / 2), size), *picture,
            QRectF(picture->rect()));
    }
    painter->restore();
}

} // namespace Kestrova::TableThumbnail
