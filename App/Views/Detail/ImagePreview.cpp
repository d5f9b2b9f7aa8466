/*
 * A popup frame that shows an enlarged picture beside an anchor widget. The constructor starts
 * loading the address in its own CachedAsyncImage. Each status change refits the picture, resizes
 * the frame and places it again, then emits statusChanged. place does nothing until showBeside has
 * set the anchor.
 */
#include "ImagePreview.h"

#include "Views/Common/CachedAsyncImage.h"

#include <QScreen>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

constexpr int kMargin = 12;

} // namespace

ImagePreview::ImagePreview(ImageCacheService &images, const QString &url, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_picture(new CachedAsyncImage(images, this))
{
    setObjectName(QStringLiteral("imagePreview"));
    // Closing the popup deletes it, so no caller may keep a plain pointer to it after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    m_picture->setPlaceholder(CachedAsyncImage::spinnerPlaceholder());
    m_picture->setURL(url);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(m_picture, 0, Qt::AlignCenter);
    connect(m_picture, &CachedAsyncImage::statusChanged, this, [this] {
        fitPicture();
        emit statusChanged(status());
    });
    fitPicture();
}

ImagePreview::Status ImagePreview::status() const
{
    return m_picture->statusAs(Status::loading, Status::ready, Status::failed);
}

QImage ImagePreview::image() const
{
    return m_picture->image();
}

void ImagePreview::fitPicture()
{
    const QImage image = m_picture->image();
    // While there is no image, a fixed square holds the spinner. A 1200 x 800 picture is bounded
    // to 600 x 600 and scaled to 600 x 400. A 300 x 200 picture stays 300 x 200, so pictures are
    // never enlarged.
    if (image.isNull())
        m_picture->setFixedSize(loadingSide, loadingSide);
    else
        m_picture->setFixedSize(
            image.size().scaled(image.size().boundedTo(QSize(maximumSide, maximumSide)), Qt::KeepAspectRatio));
    adjustSize();
    place();
}

void ImagePreview::showBeside(QWidget *anchor)
{
    m_anchor = anchor;
    adjustSize();
    place();
    show();
}

void ImagePreview::place()
{
    // m_anchor is a QPointer, so it is null before showBeside and also after the anchor is
    // destroyed.
    if (!m_anchor)
        return;
    QPoint position = m_anchor->mapToGlobal(QPoint(m_anchor->width(), 0));
    if (const QScreen *screen = m_anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // When the frame would pass the screen's right edge, it moves left to end there, but never
        // past the left edge.
        if (position.x() + width() > available.right())
            position.setX(qMax(available.left(), available.right() - width()));
        // Keeps the top on screen and, where the frame fits, its bottom too.
        position.setY(qBound(available.top(), position.y(), qMax(available.top(), available.bottom() - height())));
    }
    move(position);
}

} // namespace Kestrova
