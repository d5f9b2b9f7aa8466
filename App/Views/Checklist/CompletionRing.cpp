/*
 * Paints a fixed-size ring from a clamped fraction and a percent supplied by the caller.
 * setCompletion() and clearCompletion() each store the state, update the accessible name and
 * schedule a repaint. The constructor starts it at 0 with a figure, so a new ring shows "0%" until
 * it is cleared.
 */
#include "CompletionRing.h"

#include "Views/Common/ViewStyle.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Kestrova {

CompletionRing::CompletionRing(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setObjectName(QStringLiteral("completionRing"));
    setFixedSize(size, size);
    setCompletion(0, 0);
}

void CompletionRing::setCompletion(double fraction, int percent)
{
    m_hasCompletion = true;
    // NaN or an infinity becomes 0, 1.4 becomes 1 and -0.2 becomes 0. The percent is not clamped
    // and is shown as given.
    m_fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    m_percent = percent;
    //: VoiceOver description for parts completion ring percentage
    //% "%1 percent complete"
    setAccessibleName(qtTrId("accessibility.parts.completion.%lld").arg(percent));
    update();
}

void CompletionRing::clearCompletion()
{
    m_hasCompletion = false;
    m_fraction = 0;
    m_percent = 0;
    //: VoiceOver description for the parts completion ring while the part counts are not known
    //% "Completion not known"
    setAccessibleName(qtTrId("accessibility.parts.completionUnknown"));
    update();
}

QColor CompletionRing::arcColor() const
{
    // Thresholds: 1 is green, 0.3 is orange, and 0 takes the secondary text colour.
    if (m_fraction >= 1)
        return ViewStyle::green();
    if (m_fraction > 0)
        return ViewStyle::orange();
    return ViewStyle::secondaryText(palette());
}

QSize CompletionRing::sizeHint() const
{
    return QSize(m_size, m_size);
}

void CompletionRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1.5-point inset is half the 3-point pen, so the stroke stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(ViewStyle::quaternaryText(palette()), 3, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(box);
    // With a fraction of 0 no arc is drawn, since its round cap would otherwise show a dot.
    if (m_fraction > 0) {
        painter.setPen(QPen(arcColor(), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in 1/16 degree, counter-clockwise from 3 o'clock: start at 12, run clockwise.
        painter.drawArc(box, 90 * 16, -qRound(m_fraction * 360 * 16));
    }
    // A cleared ring shows only the track: its fraction is 0 and no text is drawn.
    if (!m_hasCompletion)
        return;
    QFont font = ViewStyle::caption();
    font.setBold(true);
    // The percent is drawn at 90% of the caption size, in bold.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    //% "%1%"
    painter.drawText(rect(), Qt::AlignCenter, qtTrId("detail.parts.percent.%lld").arg(m_percent));
}

} // namespace Kestrova
