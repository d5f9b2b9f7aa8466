#include "ColorFilterChip.h"

#include "Views/Common/ColorSwatch.h"
#include "Views/Common/ViewStyle.h"

#include <QPainter>

namespace Kestrova {

ColorFilterChip::ColorFilterChip(const QString &hexCode, const QString &name, bool isSelected, QWidget *parent)
    : QAbstractButton(parent)
    , m_hexCode(hexCode)
    , m_selected(isSelected)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(name);
    setAccessibleName(name);
    // The selected state is what assistive tools read as the selected trait.
    setCheckable(true);
    setChecked(isSelected);
    setAutoExclusive(false);
    // The selection belongs to the window: a click does not flip it here.
    connect(this, &QAbstractButton::clicked, this, [this] { setChecked(m_selected); });
}

QSize ColorFilterChip::sizeHint() const
{
    return QSize(24, 24);
}

void ColorFilterChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dot = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorSwatch::colorFromHex(m_hexCode));
    painter.drawEllipse(dot);
    if (m_selected) {
        painter.setPen(QPen(ViewStyle::accent(palette()), 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(dot.adjusted(1.25, 1.25, -1.25, -1.25));
    } else {
        QColor ring = ViewStyle::secondaryText(palette());
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Keyboard focus: an accent ring around the dot, in the margin outside it.
    if (hasFocus()) {
        painter.setPen(QPen(ViewStyle::accent(palette()), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

} // namespace Kestrova
