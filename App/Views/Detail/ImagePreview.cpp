#include "ImagePreview.h"

#include "Views/Common/SpinnerView.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewStyle.h"

#include <Services/Images/ImageCacheService.h>

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

constexpr int kMargin = 12;
constexpr int kSymbolSize = 48;

QWidget *centredBox(QWidget *content, int side, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedSize(side, side);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return box;
}

} // namespace

ImagePreview::ImagePreview(ImageCacheService &images, const QString &url, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("imagePreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    m_spinner = new SpinnerView(28, this);
    m_loadingBox = centredBox(m_spinner, loadingSide, this);
    m_symbol = new SymbolView(QStringLiteral("photo"), kSymbolSize, this);
    m_symbol->setColor(ViewStyle::secondaryText(palette()));
    m_failedBox = centredBox(m_symbol, loadingSide, this);
    m_failedBox->hide();
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(m_loadingBox);
    layout->addWidget(m_failedBox);
    layout->addWidget(m_picture);

    if (const auto cached = images.memoryCache().object(ImageCacheService::cacheKey(url));
        cached && !cached->isNull()) {
        showImage(*cached);
        return;
    }
    images.image(url).then(this, [this](const QImage &image) { showImage(image); });
}

void ImagePreview::showImage(const QImage &image)
{
    m_image = image;
    m_status = image.isNull() ? Status::failed : Status::ready;
    m_loadingBox->hide();
    if (m_status == Status::ready) {
        const QSize size
            = image.size().scaled(image.size().boundedTo(QSize(maximumSide, maximumSide)), Qt::KeepAspectRatio);
        QPixmap pixmap = QPixmap::fromImage(
            image.scaled(size * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        m_picture->setPixmap(pixmap);
        m_picture->show();
    } else {
        m_failedBox->show();
    }
    adjustSize();
    place();
    emit statusChanged(m_status);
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
    if (!m_anchor)
        return;
    QPoint position = m_anchor->mapToGlobal(QPoint(m_anchor->width(), 0));
    if (const QScreen *screen = m_anchor->screen()) {
        const QRect available = screen->availableGeometry();
        if (position.x() + width() > available.right())
            position.setX(qMax(available.left(), available.right() - width()));
        position.setY(qBound(available.top(), position.y(), qMax(available.top(), available.bottom() - height())));
    }
    move(position);
}

} // namespace Kestrova
