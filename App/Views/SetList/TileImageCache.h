#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

class QTimer;

namespace Kestrova {

class ImageCacheService;

// The pictures of one grid or table, for its item delegates: a lookup during painting answers at once
// with the picture scaled for its place (probing the cache's memory, and for thumbnails their folder, as
// CachedAsyncImage and TableThumbnail do), or starts one load through the image cache service and answers
// "loading"; the view repaints when imageLoaded() arrives. While loads are pending, loadingTick() fires a
// few times a second so that the progress indicators turn.
//
// Scaled pixmaps are kept for the pictures most recently painted (the service keeps the full images and
// thumbnails). GUI thread only.
class TileImageCache : public QObject
{
    Q_OBJECT

public:
    enum class Status { loading, ready, failed };
    enum class Kind { fullImage, thumbnail };

    TileImageCache(ImageCacheService &service, Kind kind, QObject *parent = nullptr);
    ~TileImageCache() override;

    // The picture of `url` scaled to fit `size` (device-independent pixels) at `devicePixelRatio`.
    Status lookup(const QString &url, const QSize &size, qreal devicePixelRatio, QPixmap *pixmap);

    bool isLoading() const { return !m_loading.isEmpty(); }
    // The phase of the turning progress indicator, 0...11.
    int spinnerPhase() const { return m_phase; }

signals:
    void imageLoaded(const QString &url);
    void loadingTick();

private:
    void startLoad(const QString &url);
    void finishLoad(const QString &url, const QImage &image);
    std::optional<QImage> cachedImage(const QString &url) const;

    ImageCacheService &m_service;
    Kind m_kind;
    QCache<QString, QPixmap> m_scaled;
    QHash<QString, QImage> m_delivered; // loaded, not yet scaled
    QSet<QString> m_loading;
    QSet<QString> m_failed;
    QTimer *m_ticker;
    int m_phase = 0;
};

// Draws the turning progress indicator of a loading picture centred in `rect`.
void paintSpinner(class QPainter *painter, const QRectF &rect, int phase, const QColor &color);

} // namespace Kestrova
