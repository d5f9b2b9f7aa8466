/*
 * Paints a fixed-size round swatch. On each paint the stored hex code goes through colorFromHex,
 * and the result is passed with the palette's text colour to the static paint that delegates also
 * call.
 */
#include "ColorSwatch.h"

#include <QPainter>

namespace Kestrova {

ColorSwatch::ColorSwatch(const QString &hexCode, int size, QWidget *parent)
    : QWidget(parent)
    , m_hexCode(hexCode)
    , m_size(size)
{
    // A fixed size keeps layouts from stretching the circle into an ellipse. The translucent
    // background lets the parent show outside the circle.
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor ColorSwatch::colorFromHex(const QString &hexCode)
{
    qsizetype at = 0;
    while (at < hexCode.size() && hexCode.at(at).isSpace())
        ++at;
    // The prefix needs two characters; a lone "0" is read as the digit zero.
    if (at + 1 < hexCode.size() && hexCode.at(at) == u'0' && (hexCode.at(at + 1) == u'x' || hexCode.at(at + 1) == u'X'))
        at += 2;
    quint64 value = 0;
    for (; at < hexCode.size(); ++at) {
        const char16_t c = hexCode.at(at).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        // Only the low 24 bits are kept, so longer codes cannot overflow.
        value = ((value << 4) | quint64(digit)) & 0xFFFFFFu;
    }
    // " 0x1A2B3C" skips the blank and prefix, giving red 26, green 43, blue 60. "12345678" keeps
    // 0x345678. "zz" gives black.
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

void ColorSwatch::paint(QPainter *painter, const QRectF &rect, const QColor &color, const QColor &foreground)
{
    // The fill is drawn first without a pen and the outline over it without a brush, so the fill
    // never hides the outline. save and restore leave the caller's painter as it was.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawEllipse(rect);
    QColor outline = foreground;
    outline.setAlphaF(0.2);
    QPen pen(outline, 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(rect);
    painter->restore();
}

void ColorSwatch::setHexCode(const QString &hexCode)
{
    // An unchanged code skips the repaint.
    if (hexCode == m_hexCode)
        return;
    m_hexCode = hexCode;
    update();
}

QSize ColorSwatch::sizeHint() const
{
    return QSize(m_size, m_size);
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(&painter, QRectF(rect()), colorFromHex(m_hexCode), palette().color(QPalette::WindowText));
}

} // namespace Kestrova
