#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace Kestrova {

class CachedAsyncImage;
class ImageCacheService;

// The large picture of a set in its detail: a rounded, faintly filled block 300 points tall and as wide as
// its column, the picture scaled to fit 280 points tall inside a 10-point margin, a turning indicator while
// it loads, and the "photo" symbol when there is no address or the picture cannot be had. The picture comes
// through CachedAsyncImage (a picture in the cache's memory shows in the first frame). With an address the
// block is a button (clicked(), also by Space or Enter) with a pointing-hand cursor, a Tab stop that shows
// its focus by a ring along its edge.
class HeroImageView : public QWidget
{
    Q_OBJECT

public:
    enum class Status { noImage, loading, ready, failed };

    static constexpr int blockHeight = 300;
    static constexpr int imageHeight = 280;

    explicit HeroImageView(ImageCacheService &images, QWidget *parent = nullptr);

    void setURL(const std::optional<QString> &url);
    const std::optional<QString> &url() const { return m_url; }
    Status status() const;
    QImage image() const;
    CachedAsyncImage *picture() const { return m_picture; }
    // The image cache the picture comes from (the enlarged preview loads through it too).
    ImageCacheService &imageCache() const { return m_images; }

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ImageCacheService &m_images;
    std::optional<QString> m_url;
    CachedAsyncImage *m_picture;
};

} // namespace Kestrova
