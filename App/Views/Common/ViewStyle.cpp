/*
 * Derives the views' fonts and colours from the application font and a palette, and applies them
 * to labels and buttons. Fonts are the application font scaled by a factor. The lower foreground
 * levels are WindowText with a lowered alpha, so they follow whatever palette is active, while the
 * named colours are fixed RGB values. paintRowFocus draws item-view row focus through
 * paintFocusRing.
 */
#include "ViewStyle.h"

#include "PlainLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyleOptionViewItem>

namespace Kestrova::ViewStyle {

namespace {

// Scales the point size when the font has one, else the pixel size, because pointSizeF is -1 for a
// pixel-sized font. For example, 10pt × 0.85 gives 8.5pt, and 13px × 0.85 rounds to 11px. `bold`
// overrides `weight`.
QFont scaled(qreal factor, bool bold = false, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qRound(font.pixelSize() * factor));
    font.setWeight(bold ? QFont::Bold : weight);
    return font;
}

// The window text colour at a lower opacity: the foreground levels below the primary one.
QColor textWithAlpha(const QPalette &palette, qreal alpha)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(alpha);
    return color;
}

} // namespace

QFont body()
{
    return QApplication::font();
}

QFont headline()
{
    return scaled(1.0, false, QFont::DemiBold);
}

QFont caption()
{
    return scaled(0.85);
}

QFont callout()
{
    return scaled(0.92);
}

QFont title()
{
    return scaled(1.6, true);
}

QFont title2()
{
    return scaled(1.3, false, QFont::DemiBold);
}

QFont monospaced(const QFont &base)
{
    // Only the point size is copied, so a pixel-sized base leaves the fixed font at its own size.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF());
    font.setWeight(base.weight());
    return font;
}

QColor secondaryText(const QPalette &palette)
{
    return textWithAlpha(palette, 0.62);
}

QColor tertiaryText(const QPalette &palette)
{
    return textWithAlpha(palette, 0.42);
}

QColor quaternaryText(const QPalette &palette)
{
    return textWithAlpha(palette, 0.25);
}

QColor quaternaryFill(const QPalette &palette)
{
    return textWithAlpha(palette, 0.06);
}

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Highlight);
}

QColor controlBackground(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor green()
{
    return QColor(0x2e, 0xa0, 0x43);
}

QColor blue()
{
    return QColor(0x2f, 0x7d, 0xe1);
}

QColor yellow()
{
    return QColor(0xf5, 0xb7, 0x00);
}

QColor orange()
{
    return QColor(0xf0, 0x8a, 0x00);
}

QColor red()
{
    return QColor(0xd7, 0x3a, 0x2f);
}

void setTextColor(QWidget *widget, const QColor &color)
{
    // Changes WindowText on a copy of the widget's palette and sets that copy back, so all other
    // roles keep their values.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void dimText(QWidget *widget)
{
    // setAlphaF replaces the alpha rather than multiplying it, so calling this again still gives
    // alpha 0.62, not a dimmer text.
    setTextColor(widget, secondaryText(widget->palette()));
}

void setButtonTextColor(QAbstractButton *button, const QColor &color)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
}

PlainLabel *styledLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setFont(font);
    // An invalid colour leaves the label with its inherited text colour.
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

void makeProminent(QPushButton *button)
{
    QPalette palette = button->palette();
    // The button takes the palette's highlight pair for its fill and text. setDefault makes Enter
    // press it in a dialog.
    palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
    button->setPalette(palette);
    button->setDefault(true);
}

void makeLarge(QPushButton *button)
{
    // The button is at least 34 high and 140 wide, and the width hint grows by 24. A hint of 80 x
    // 28 gives 140 x 34, and 150 x 40 gives 174 x 40.
    button->setMinimumHeight(qMax(button->sizeHint().height(), 34));
    button->setMinimumWidth(qMax(button->sizeHint().width() + 24, 140));
}

void paintFocusRing(QPainter *painter, const QRectF &rect, qreal radius, const QPalette &palette, const QColor &color)
{
    constexpr qreal width = 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color.isValid() ? color : accent(palette), width));
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the path, so insetting by half the pen width keeps the 2-wide stroke
    // inside `rect`.
    const qreal inset = width / 2;
    painter->drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter->restore();
}

void paintRowFocus(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    // A selected row's accent fill runs to its edges: its ring lies a little inside, where it shows.
    const bool selected = option.state & QStyle::State_Selected;
    const qreal inset = selected ? 2 : 0;
    // Corners have radius 3. A selected row uses HighlightedText so the ring contrasts with the
    // accent fill, and other rows use the accent.
    paintFocusRing(painter, QRectF(option.rect).adjusted(inset, inset, -inset, -inset), 3, option.palette,
        selected ? option.palette.color(QPalette::HighlightedText) : accent(option.palette));
}

QIcon applicationIcon()
{
    QIcon icon;
    // Each resource PNG is registered at its own size, so QIcon can pick the closest one for any
    // requested size.
    for (int size : { 16, 32, 48, 64, 128, 256, 512 })
        icon.addFile(QStringLiteral(":/Resources/icons/kestrova-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace Kestrova::ViewStyle
