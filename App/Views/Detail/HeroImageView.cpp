#include "HeroImageView.h"

#include "Views/Common/SpinnerView.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"

#include <Services/Images/ImageCacheService.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Kestrova {

namespace {

constexpr qreal kRadius = 12;
constexpr int kMargin = 10;
constexpr int kSymbolSize = 48;

} // namespace

HeroImageView::HeroImageView(ImageCacheService &images, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
    , m_spinner(new SpinnerView(28, this))
{
    setFixedHeight(blockHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner->hide();
}

QSize HeroImageView::sizeHint() const
{
    return QSize(400, blockHeight);
}

void HeroImageView::setURL(const std::optional<QString> &url)
{
    m_url = url && !url->isEmpty() ? url : std::nullopt;
    m_image = QImage();
    setCursor(m_url ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_url ? Qt::StrongFocus : Qt::NoFocus);
    if (!m_url) {
        m_status = Status::noImage;
        m_spinner->hide();
        update();
        return;
    }
    const QString address = *m_url;
    if (const auto cached = m_images.memoryCache().object(ImageCacheService::cacheKey(address));
        cached && !cached->isNull()) {
        m_image = *cached;
        m_status = Status::ready;
        update();
        return;
    }
    m_status = Status::loading;
    m_spinner->show();
    m_images.image(address).then(this, [this, address](const QImage &image) {
        if (m_url != address)
            return;
        m_spinner->hide();
        m_image = image;
        m_status = image.isNull() ? Status::failed : Status::ready;
        update();
    });
    update();
}

void HeroImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_spinner->move(rect().center() - QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
}

void HeroImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(clip, ViewStyle::quaternaryFill(palette()));
    painter.setClipPath(clip);
    const QColor dimmed = ViewStyle::secondaryText(palette());
    switch (m_status) {
    case Status::ready: {
        const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
        QSize size = m_image.size().scaled(area.width(), qMin(area.height(), imageHeight), Qt::KeepAspectRatio);
        const QRect target(QPoint(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), size);
        painter.drawImage(target, m_image);
        break;
    }
    case Status::loading:
        break;
    case Status::noImage:
    case Status::failed:
        Symbols::paint(&painter,
            QRectF(QPointF(rect().center()) - QPointF(kSymbolSize / 2.0, kSymbolSize / 2.0),
                QSizeF(kSymbolSize, kSymbolSize)),
            QStringLiteral("photo"), dimmed);
        break;
    }
}

void HeroImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_url)
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void HeroImageView::keyPressEvent(QKeyEvent *event)
{
    if (m_url && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Kestrova
