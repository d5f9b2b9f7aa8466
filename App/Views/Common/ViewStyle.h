#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

class QAbstractButton;
class QPainter;
class QPalette;
class QPushButton;
class QRectF;
class QStyleOptionViewItem;
class QString;
class QWidget;

// The text styles and colours the views share, derived from the application's font and palette so that
// they follow the desktop's settings: headline (bold body), caption (smaller), callout, title and title 2
// (larger), and the secondary (dimmed) and quaternary (faint fill) foreground levels.
namespace Kestrova {
class PlainLabel;
}

namespace Kestrova::ViewStyle {

QFont body();
QFont headline();
QFont caption();
QFont callout();
QFont title();
QFont title2();
QFont monospaced(const QFont &base);

QColor secondaryText(const QPalette &palette);
QColor tertiaryText(const QPalette &palette);
QColor quaternaryText(const QPalette &palette);
QColor quaternaryFill(const QPalette &palette);
QColor accent(const QPalette &palette);
QColor controlBackground(const QPalette &palette);

// Fixed colours of the marks: in-collection check, favourite star, warnings.
QColor green();
QColor yellow();
QColor orange();
QColor blue();
// Texts of failures.
QColor red();

// Draws a label's text in `color` (the palette's window-text role only). Set on a container, it colours the
// labels inside that take their parent's palette; the buttons inside keep their own text colour.
void setTextColor(QWidget *widget, const QColor &color);
// setTextColor() with the secondary (dimmed) level of the widget's own text colour.
void dimText(QWidget *widget);
// Draws a button's text in `color` (the palette's button-text role only).
void setButtonTextColor(QAbstractButton *button, const QColor &color);

// A plain label in `font`, its text drawn in `color` (the inherited text colour when `color` is invalid).
PlainLabel *styledLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);

// Button looks: prominent (filled with the accent colour) and large (taller, wider padding).
void makeProminent(QPushButton *button);
void makeLarge(QPushButton *button);

// The keyboard focus of what a view draws itself (a tile, a row, a picture): a ring two points wide along the
// inside of `rect`, its corners rounded by `radius`, in `color` (the accent colour unless given).
void paintFocusRing(
    QPainter *painter, const QRectF &rect, qreal radius, const QPalette &palette, const QColor &color = QColor());
// The keyboard focus of a list's row, when `option` has it: the ring inside the row, in the highlighted-text
// colour and a little further in on a selected row (whose fill is the accent colour).
void paintRowFocus(QPainter *painter, const QStyleOptionViewItem &option);

// Kestrova's own icon in every size it is drawn in (16 to 512 pixels).
QIcon applicationIcon();

// The standard margin around scrolling content (points = device-independent pixels).
inline constexpr int standardMargin = 16;

} // namespace Kestrova::ViewStyle
