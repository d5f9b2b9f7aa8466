/*
 * Paints one named symbol through Symbols at a fixed square size. The name lives in an object
 * property written by Symbols::tag, so symbolName() reads it back and the setters only store and
 * repaint. Mouse events pass through to the widget underneath.
 */
#include "SymbolView.h"

#include "Symbols.h"
#include "ViewStyle.h"

#include <QPainter>

namespace Kestrova {

SymbolView::SymbolView(const QString &symbolName, int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setSymbolName(symbolName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString SymbolView::symbolName() const
{
    return Symbols::symbolOf(this);
}

void SymbolView::setSymbolName(const QString &symbolName)
{
    Symbols::tag(this, symbolName);
    update();
}

void SymbolView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    return QSize(m_size, m_size);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = m_color.isValid() ? m_color : ViewStyle::secondaryText(palette());
    Symbols::paint(&painter, rect(), symbolName(), color);
}

} // namespace Kestrova
