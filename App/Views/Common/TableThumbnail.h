#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QPalette;

namespace Kestrova {

class ImageCacheService;

// The small picture in the image column of the tables: 40 x 30 points, drawn from the image cache's
// thumbnail store (pictures already scaled to fit 80 x 60). No failure state and no progress mark: a row
// whose picture is not (yet) there shows the empty cell, a rounded rectangle with the faint fill.
//
// GUI thread only (the delegates paint on it).
namespace TableThumbnail {

inline constexpr int width = 40;
inline constexpr int height = 30;
inline constexpr qreal cornerRadius = 3;

// The thumbnail at hand without waiting: the cache's thumbnail store, else the file of the thumbnail
// folder named by the address's key, which then goes into the store with its byte count as cost. An
// unreadable or undecodable file gives none (the cache's own lookup makes a new thumbnail then).
std::optional<QImage> localImage(ImageCacheService &images, const QString &url);

// Paints the cell centred in `rect`: the empty cell, and over it the picture (already scaled by the caller,
// or null) fitted with its aspect ratio kept, clipped to the rounded corners.
void paint(QPainter *painter, const QRectF &rect, const QPalette &palette, const QPixmap *picture);

} // namespace TableThumbnail

} // namespace Kestrova
