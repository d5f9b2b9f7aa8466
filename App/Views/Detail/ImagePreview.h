#pragma once

#include <QFrame>
#include <QImage>
#include <QPointer>

namespace Kestrova {

class CachedAsyncImage;
class ImageCacheService;

// The enlarged picture of a set, a popup beside its hero; it closes when it loses focus or on Esc and
// deletes itself then. It shows its own CachedAsyncImage of the address, whatever the hero holds: a turning
// indicator in a 400 x 400 frame while it loads, then the picture scaled to fit 600 x 600 points, or the
// "photo" symbol when the picture cannot be had.
//
// GUI thread only; the image cache must outlive the preview.
class ImagePreview : public QFrame
{
    Q_OBJECT

public:
    enum class Status { loading, ready, failed };

    static constexpr int maximumSide = 600;
    static constexpr int loadingSide = 400;

    ImagePreview(ImageCacheService &images, const QString &url, QWidget *parent);

    Status status() const;
    QImage image() const;
    CachedAsyncImage *picture() const { return m_picture; }

    // Shows the preview beside the anchor's trailing edge, kept on the anchor's screen; placed again when
    // the loaded picture changes its size.
    void showBeside(QWidget *anchor);

signals:
    void statusChanged(Kestrova::ImagePreview::Status status);

private:
    void fitPicture();
    void place();

    QPointer<QWidget> m_anchor;
    CachedAsyncImage *m_picture;
};

} // namespace Kestrova
