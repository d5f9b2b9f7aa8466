#pragma once

#include <QFrame>
#include <QImage>
#include <QPointer>

class QLabel;

namespace Kestrova {

class ImageCacheService;
class SpinnerView;
class SymbolView;

// The enlarged picture of a set, a popup beside its hero; it closes when it loses focus or on Esc and
// deletes itself then. It loads its own picture through the image cache, whatever the hero holds: a turning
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

    Status status() const { return m_status; }
    QImage image() const { return m_image; }

    // Shows the preview beside the anchor's trailing edge, kept on the anchor's screen; placed again when
    // the loaded picture changes its size.
    void showBeside(QWidget *anchor);

signals:
    void statusChanged(Kestrova::ImagePreview::Status status);

private:
    void showImage(const QImage &image);
    void place();

    Status m_status = Status::loading;
    QImage m_image;
    QPointer<QWidget> m_anchor;
    QWidget *m_loadingBox;
    SpinnerView *m_spinner;
    QLabel *m_picture;
    QWidget *m_failedBox;
    SymbolView *m_symbol;
};

} // namespace Kestrova
