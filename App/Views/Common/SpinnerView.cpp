/*
 * Draws a fixed-size spinner through paintSpinner in the palette's dimmed text colour. It steps
 * through twelve phases, one every 90 ms. The timer runs only between a show event and the next
 * hide event, so a hidden spinner never repaints itself.
 */
#include "SpinnerView.h"

#include "ViewStyle.h"
#include "Views/SetList/TileImageCache.h"

#include <QPainter>
#include <QTimer>

namespace Kestrova {

SpinnerView::SpinnerView(int size, QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setFixedSize(size, size);
    m_timer->setInterval(90);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The modulo wraps phase 11 back to 0, so paintSpinner only ever sees values 0 to 11.
        m_phase = (m_phase + 1) % 12;
        update();
    });
}

void SpinnerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSpinner(&painter, QRectF(rect()), m_phase, ViewStyle::secondaryText(palette()));
}

void SpinnerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void SpinnerView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace Kestrova
