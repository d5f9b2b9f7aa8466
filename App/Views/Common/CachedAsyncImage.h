#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace Kestrova {

class ImageCacheService;

// The one widget through which a remote picture is shown (set pictures, their enlarged preview, booklet
// covers, part pictures). It never loads bytes itself: it asks the image cache.
//
// What it shows, first rule that holds: the picture, scaled to fit its rectangle with its aspect ratio kept
// (and clipped to rounded corners when a radius is set), when a picture is held for the current address;
// the "photo" symbol (title 2 size, dimmed) when the last load for the current address gave nothing;
// otherwise the placeholder widget given by the caller (or nothing).
//
// Coming on screen (showEvent, before the first paint) probes the cache's memory synchronously: a picture
// held there is painted in the first frame, without a load. Otherwise a load starts, and it is cancelled when
// the widget leaves the screen or its address changes: a cancelled load's late answer is dropped. A finished
// load (picture or failure) is not repeated for the same address while the widget lives.
//
// Log lines (category "cache", debug and error) carry the last 60 characters of the address. GUI thread
// only; the image cache must outlive the widget.
class CachedAsyncImage : public QWidget
{
    Q_OBJECT

public:
    enum class Status { placeholder, loaded, failed };

    static constexpr int logTailLength = 60;

    explicit CachedAsyncImage(ImageCacheService &images, QWidget *parent = nullptr);

    // A changed address makes the state stale at once (placeholder); while on screen a new load starts.
    void setURL(const QString &url);
    const QString &url() const { return m_url; }
    // Shown (stretched over the widget) while neither the picture nor the failure is. Takes ownership.
    void setPlaceholder(QWidget *placeholder);
    QWidget *placeholder() const { return m_placeholder; }
    void setCornerRadius(qreal radius);

    Status status() const;
    // The status in an owner's own terms.
    template <typename S> S statusAs(S placeholder, S loaded, S failed) const
    {
        const Status now = status();
        return now == Status::loaded ? loaded : now == Status::failed ? failed : placeholder;
    }
    // The picture held for the current address; null otherwise.
    QImage image() const;
    // The rectangle the picture is painted in; empty without a picture.
    QRect imageRect() const;
    // Whether a load task for the current address runs.
    bool isLoading() const { return m_loading; }
    ImageCacheService &imageCache() const { return m_images; }

    // The picture the cache holds in memory for an address (the synchronous probe); none on a miss.
    static std::optional<QImage> memoryImage(ImageCacheService &images, const QString &url);
    // A placeholder of a turning progress indicator of `size` centred in the image's rectangle.
    static QWidget *spinnerPlaceholder(int size = 28);
    // The address as logged: its last 60 characters.
    static QString logTail(const QString &url);

signals:
    void statusChanged(Kestrova::CachedAsyncImage::Status status);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void probeMemory();
    void startLoad();
    void cancelLoad();
    void finishLoad(quint64 generation, const QString &url, const QImage &image);
    void applyState();

    ImageCacheService &m_images;
    QString m_url;
    QImage m_image;
    std::optional<QString> m_loadedKey;
    bool m_failed = false;
    bool m_loading = false;
    quint64 m_generation = 0;
    qreal m_radius = 0;
    Status m_lastStatus = Status::placeholder;
    QPointer<QWidget> m_placeholder;
};

} // namespace Kestrova
