/*
 * Shows one remote picture by asking the image cache, keyed to the current address by m_loadedKey,
 * so a new address falls back to the placeholder without clearing anything. showEvent probes the
 * cache's memory and then starts a load. hideEvent and setURL cancel a load by bumping
 * m_generation, and finishLoad drops any answer whose generation no longer matches. applyState
 * follows these steps to sync the placeholder's visibility, the failure tag, the repaint and the
 * statusChanged signal.
 */
#include "CachedAsyncImage.h"

#include "SpinnerView.h"
#include "Symbols.h"
#include "ViewStyle.h"

#include <Foundation/HandBack.h>
#include <Foundation/Logging.h>
#include <Services/Images/ImageCacheService.h>

#include <QFontMetricsF>
#include <QFuture>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace Kestrova {

CachedAsyncImage::CachedAsyncImage(ImageCacheService &images, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
{
    setObjectName(QStringLiteral("cachedAsyncImage"));
}

// An empty address skips the lookup, and a null image in the cache counts as a miss, so a hit is
// never a null picture.
std::optional<QImage> CachedAsyncImage::memoryImage(ImageCacheService &images, const QString &url)
{
    if (url.isEmpty())
        return std::nullopt;
    auto found = images.memoryCache().object(ImageCacheService::cacheKey(url));
    if (!found || found->isNull())
        return std::nullopt;
    return found;
}

// The zero-margin grid keeps the spinner centred in whatever rectangle setPlaceholder stretches
// the box over; the box gets its parent there.
QWidget *CachedAsyncImage::spinnerPlaceholder(int size)
{
    auto *box = new QWidget;
    auto *layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SpinnerView(size, box), 0, 0, Qt::AlignCenter);
    return box;
}

// A 100-character address logs its last 60 characters; one of 60 or fewer logs whole.
QString CachedAsyncImage::logTail(const QString &url)
{
    return url.size() <= logTailLength ? url : url.right(logTailLength);
}

// Cancelling before applyState hides the old picture at once, because m_loadedKey no longer
// matches. Off screen no load starts; showEvent starts it later. Setting the same address again
// does not retry a failure.
void CachedAsyncImage::setURL(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    cancelLoad();
    applyState();
    if (isVisible())
        startLoad();
}

// The old placeholder is deleted, and the new one is reparented and sized to the widget;
// resizeEvent keeps it stretched.
void CachedAsyncImage::setPlaceholder(QWidget *placeholder)
{
    delete m_placeholder;
    m_placeholder = placeholder;
    if (placeholder) {
        placeholder->setParent(this);
        placeholder->setGeometry(rect());
    }
    applyState();
}

void CachedAsyncImage::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

// A picture or failure counts only when m_loadedKey equals the current address. An empty optional
// matches no address, not even the empty one.
CachedAsyncImage::Status CachedAsyncImage::status() const
{
    if (m_loadedKey == m_url && !m_image.isNull())
        return Status::loaded;
    if (m_loadedKey == m_url && m_failed)
        return Status::failed;
    return Status::placeholder;
}

QImage CachedAsyncImage::image() const
{
    return status() == Status::loaded ? m_image : QImage();
}

// A 200x100 picture in a 50x50 widget scales to 50x25 at (0,12), since (50-25)/2 is rounded down.
QRect CachedAsyncImage::imageRect() const
{
    if (status() != Status::loaded)
        return QRect();
    const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

// A memory hit sets the same fields finishLoad would, so the startLoad that follows in showEvent
// finds a result and does nothing.
void CachedAsyncImage::probeMemory()
{
    if (m_loadedKey == m_url)
        return;
    if (const auto found = memoryImage(m_images, m_url)) {
        m_image = *found;
        m_failed = false;
        m_loadedKey = m_url;
    }
}

void CachedAsyncImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    probeMemory();
    applyState();
    startLoad();
}

// Leaving the screen cancels the load; no result is stored, so the next showEvent starts it again.
void CachedAsyncImage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    cancelLoad();
}

void CachedAsyncImage::cancelLoad()
{
    // The running load's answer is dropped when it comes.
    ++m_generation;
    // Clearing the flag lets the next startLoad begin at once.
    m_loading = false;
}

void CachedAsyncImage::startLoad()
{
    // This guard keeps repeated shows from starting a second load or repeating a finished one.
    if (m_loadedKey == m_url || m_loading)
        return;
    const QString url = m_url;
    qCDebug(Logger::cache(), "CachedAsyncImage: task started for %s", qUtf8Printable(logTail(url)));
    m_image = QImage();
    m_failed = false;
    m_loading = true;
    applyState();
    // Both callbacks capture this number; any cancelLoad before the answer arrives makes
    // finishLoad ignore it.
    const quint64 generation = ++m_generation;
    // Never inside this call, even for an answer already there: the load is seen running first.
    // A load that threw is a failed load: the view shows the failure, as for an image that did not come.
    handBack(
        m_images.image(url), this, [this, generation, url](const QImage &image) { finishLoad(generation, url, image); },
        [this, generation, url](const QString &reason) {
            qCCritical(Logger::cache(), "CachedAsyncImage: loading %s failed: %s", qUtf8Printable(logTail(url)),
                qUtf8Printable(reason));
            // A thrown load is finished as a null image, so it is stored as a failure.
            finishLoad(generation, url, QImage());
        });
}

void CachedAsyncImage::finishLoad(quint64 generation, const QString &url, const QImage &image)
{
    // The answer is stale; m_loading was already cleared by cancelLoad.
    if (generation != m_generation) {
        qCDebug(Logger::cache(), "CachedAsyncImage: task cancelled after fetch for %s", qUtf8Printable(logTail(url)));
        return;
    }
    m_loading = false;
    if (image.isNull())
        qCCritical(Logger::cache(), "CachedAsyncImage: got nil image for %s", qUtf8Printable(logTail(url)));
    m_image = image;
    // A failure is stored under the address like a picture, so it is not retried while the address
    // stays.
    m_failed = image.isNull();
    m_loadedKey = url;
    applyState();
}

void CachedAsyncImage::applyState()
{
    const Status now = status();
    if (m_placeholder)
        m_placeholder->setVisible(now == Status::placeholder);
    Symbols::tag(this, now == Status::failed ? QStringLiteral("photo") : QString());
    update();
    // The signal fires only on a real change, so repeated applyState calls stay silent.
    if (now != m_lastStatus) {
        m_lastStatus = now;
        emit statusChanged(now);
    }
}

void CachedAsyncImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_placeholder)
        m_placeholder->setGeometry(rect());
}

void CachedAsyncImage::paintEvent(QPaintEvent *)
{
    const Status now = status();
    // In the placeholder state nothing is painted; the placeholder widget, if any, covers the
    // area.
    if (now == Status::placeholder)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (now == Status::failed) {
        const qreal side = QFontMetricsF(ViewStyle::title2()).height();
        // The symbol sits in a square one title-2 line high, centred in the widget.
        const QRectF box(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
        Symbols::paint(&painter, box, QStringLiteral("photo"), ViewStyle::secondaryText(palette()));
        return;
    }
    const QRect target = imageRect();
    // The clip follows the scaled picture's rectangle, not the widget, so the corners round the
    // picture itself.
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(target), m_radius, m_radius);
        painter.setClipPath(clip);
    }
    painter.drawImage(target, m_image);
}

} // namespace Kestrova
