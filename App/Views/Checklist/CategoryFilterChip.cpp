/*
 * Paints a capsule button sized to its text, 16 points wider and 6 taller than one line of the
 * caption font. Its selection is fixed at construction, and painting picks the fill, the border
 * and the text colour from it.
 */
#include "CategoryFilterChip.h"

#include "Views/Common/ViewStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace Kestrova {

CategoryFilterChip::CategoryFilterChip(const QString &name, bool isSelected, QWidget *parent)
    : QAbstractButton(parent)
    , m_selected(isSelected)
{
    setText(name);
    setFont(ViewStyle::caption());
    setCursor(Qt::PointingHandCursor);
    // The size comes from sizeHint() with the caption font set just above; for text 40 wide and 14
    // high that is 56 × 20. A later font or text change does not resize the chip.
    setFixedSize(sizeHint());
}

QSize CategoryFilterChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 16, metrics.height() + 6);
}

void CategoryFilterChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset puts the 1-point border on pixel centres inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes both ends fully round.
    const qreal radius = box.height() / 2;
    const QColor accent = ViewStyle::accent(palette());
    QColor fill = m_selected ? accent : ViewStyle::secondaryText(palette());
    fill.setAlphaF(m_selected ? 0.2 : 0.1);
    painter.setPen(m_selected ? QPen(accent, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // Keyboard focus: a 2-point accent ring along the capsule's edge.
    if (hasFocus()) {
        // A 1-point inset keeps the 2-point pen inside the widget's bounds.
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    painter.setPen(m_selected ? accent : palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace Kestrova
