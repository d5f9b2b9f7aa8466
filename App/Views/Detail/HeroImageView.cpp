/*
 * Shows a set's picture in a fixed-height rounded block that acts as a button only once it has an
 * address. setURL stores the address, hands it to the child CachedAsyncImage, and switches the
 * cursor, the focus policy and the child's visibility to match. status() and image() report no
 * image without an address, else whatever the child holds. resizeEvent fits the child inside the
 * margin; paintEvent draws the fill, the symbol when there is no address, and the focus ring. The
 * mouse and key handlers emit clicked() only while an address is set.
 */
#include "HeroImageView.h"

#include "Views/Common/CachedAsyncImage.h"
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
    , m_picture(new CachedAsyncImage(images, this))
{
    setFixedHeight(blockHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_picture->setPlaceholder(CachedAsyncImage::spinnerPlaceholder());
    m_picture->hide();
    // The child lets mouse events through, so a click on the picture reaches this widget's
    // mouseReleaseEvent.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Repaints the block each time the child's loading status changes.
    connect(m_picture, &CachedAsyncImage::statusChanged, this, qOverload<>(&QWidget::update));
}

QSize HeroImageView::sizeHint() const
{
    return QSize(400, blockHeight);
}

HeroImageView::Status HeroImageView::status() const
{
    // Without an address the child's state is ignored, even if it still holds an earlier picture.
    return m_url ? m_picture->statusAs(Status::loading, Status::ready, Status::failed) : Status::noImage;
}

QImage HeroImageView::image() const
{
    return m_url ? m_picture->image() : QImage();
}

void HeroImageView::setURL(const std::optional<QString> &url)
{
    // An empty string counts as no address, so the block shows the symbol and is not a button.
    m_url = url && !url->isEmpty() ? url : std::nullopt;
    setCursor(m_url ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_url ? Qt::StrongFocus : Qt::NoFocus);
    m_picture->setURL(m_url.value_or(QString()));
    m_picture->setVisible(m_url.has_value());
    update();
}

void HeroImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With the fixed 300-point height, the 10-point margins leave exactly 280, so the clamp below
    // changes nothing; at a taller height it would centre a 280-high band.
    QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (area.height() > imageHeight)
        area = QRect(area.left(), area.center().y() - imageHeight / 2, area.width(), imageHeight);
    m_picture->setGeometry(area);
}

void HeroImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(clip, ViewStyle::quaternaryFill(palette()));
    if (!m_url) {
        Symbols::paint(&painter,
            QRectF(QPointF(rect().center()) - QPointF(kSymbolSize / 2.0, kSymbolSize / 2.0),
                QSizeF(kSymbolSize, kSymbolSize)),
            QStringLiteral("photo"), ViewStyle::secondaryText(palette()));
    }
    // The ring lies in the margin around the picture.
    if (hasFocus())
        ViewStyle::paintFocusRing(&painter, QRectF(rect()), kRadius, palette());
}

void HeroImageView::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must land inside the block, so a press that is dragged out before release does
    // not click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_url)
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void HeroImageView::keyPressEvent(QKeyEvent *event)
{
    // Space, Return and Enter click only with an address; every other key goes to QWidget.
    if (m_url && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Kestrova
