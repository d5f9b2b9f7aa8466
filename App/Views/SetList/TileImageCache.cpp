/*
 * Keeps scaled tile pictures for painting and starts, at most once per url at a time, the loads
 * that fill them. lookup() checks three places in order: the scaled-pixmap cache keyed by url and
 * placement, the set of urls whose load failed, and the images already at hand (delivered loads or
 * the service's synchronous probes). Only if all three miss does it start a load. A finished load
 * goes into m_delivered or m_failed and emits imageLoaded(). While any load is pending, the ticker
 * advances the spinner phase and emits loadingTick().
 */
#include "TileImageCache.h"

#include "Views/Common/CachedAsyncImage.h"
#include "Views/Common/TableThumbnail.h"

#include <Foundation/HandBack.h>
#include <Foundation/Logging.h>
#include <Services/Images/ImageCacheService.h>

#include <QFuture>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace Kestrova {

namespace {

// The scaled cache counts one unit per pixmap, so at most this many scaled pixmaps are kept; the
// ticker fires about eleven times a second; the spinner has this many spokes, so the phase runs 0
// to 11.
constexpr int kScaledPixmaps = 400;
constexpr int kTickMs = 90;
constexpr int kSpinnerSpokes = 12;

} // namespace

TileImageCache::TileImageCache(ImageCacheService &service, Kind kind, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_kind(kind)
    , m_scaled(kScaledPixmaps)
    , m_ticker(new QTimer(this))
{
    // The ticker is only created here. startLoad() starts it and finishLoad() stops it once
    // nothing is pending.
    m_ticker->setInterval(kTickMs);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % kSpinnerSpokes;
        emit loadingTick();
    });
}

TileImageCache::~TileImageCache() = default;

std::optional<QImage> TileImageCache::cachedImage(const QString &url) const
{
    if (const auto it = m_delivered.constFind(url); it != m_delivered.constEnd())
        return *it;
    // The same synchronous probes as the picture widgets: memory (and, for thumbnails, their folder).
    return m_kind == Kind::thumbnail ? TableThumbnail::localImage(m_service, url)
                                     : CachedAsyncImage::memoryImage(m_service, url);
}

TileImageCache::Status TileImageCache::lookup(
    const QString &url, const QSize &size, qreal devicePixelRatio, QPixmap *pixmap)
{
    // The same url needs a separate pixmap per size and pixel ratio, for example "u@160x120x2".
    const QString scaledKey
        = QStringLiteral("%1@%2x%3x%4").arg(url).arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    if (const QPixmap *scaled = m_scaled.object(scaledKey)) {
        *pixmap = *scaled;
        return Status::ready;
    }
    // Nothing in this class removes a url from m_failed, so a failed picture is never requested
    // again by this cache.
    if (m_failed.contains(url))
        return Status::failed;
    // Scaled in device pixels, so 160x120 at ratio 2 becomes at most 320x240. The ratio is set
    // back so that it paints at 160x120.
    if (const auto image = cachedImage(url); image && !image->isNull()) {
        QPixmap fitted
            = QPixmap::fromImage(image->scaled(size * devicePixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        fitted.setDevicePixelRatio(devicePixelRatio);
        m_scaled.insert(scaledKey, new QPixmap(fitted));
        // The full image is no longer needed once scaled; a later size miss falls back to the
        // service's probes.
        m_delivered.remove(url);
        *pixmap = fitted;
        return Status::ready;
    }
    startLoad(url);
    return Status::loading;
}

void TileImageCache::startLoad(const QString &url)
{
    // Repeated lookups while a load is pending start nothing new.
    if (m_loading.contains(url))
        return;
    m_loading.insert(url);
    if (!m_ticker->isActive())
        m_ticker->start();
    QFuture<QImage> future = m_kind == Kind::thumbnail ? m_service.thumbnail(url) : m_service.image(url);
    // A load that threw is a failed load: the tile shows the failure, as for an image that did not come.
    handBack(
        future, this, [this, url](const QImage &image) { finishLoad(url, image); },
        [this, url](const QString &reason) {
            qCCritical(Logger::cache(), "Loading a tile image failed: %s", qUtf8Printable(reason));
            finishLoad(url, QImage());
        });
}

void TileImageCache::finishLoad(const QString &url, const QImage &image)
{
    m_loading.remove(url);
    if (m_loading.isEmpty())
        m_ticker->stop();
    // A null image, including the one passed on failure, marks the url failed.
    if (image.isNull())
        m_failed.insert(url);
    else
        m_delivered.insert(url, image);
    emit imageLoaded(url);
}

void paintSpinner(QPainter *painter, const QRectF &rect, int phase, const QColor &color)
{
    // Spokes run from 45% of the radius to the radius, so a rect of 4 pixels or less draws
    // nothing.
    const qreal radius = qMin(rect.width(), rect.height()) / 2;
    if (radius <= 2)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.center());
    for (int i = 0; i < kSpinnerSpokes; ++i) {
        QColor spoke = color;
        // Spoke i gets brightness step k = (i − phase) mod 12, giving opacity 0.15 + 0.85·k/11. At
        // phase 3, spoke 3 is faintest (0.15) and spoke 2 is full.
        spoke.setAlphaF(color.alphaF()
            * (0.15 + 0.85 * ((i - phase + kSpinnerSpokes) % kSpinnerSpokes) / qreal(kSpinnerSpokes - 1)));
        painter->setPen(QPen(spoke, qMax(1.5, radius / 5), Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2 * M_PI * i / kSpinnerSpokes;
        const QPointF unit(qCos(angle), qSin(angle));
        painter->drawLine(unit * radius * 0.45, unit * radius);
    }
    painter->restore();
}

} // namespace Kestrova
