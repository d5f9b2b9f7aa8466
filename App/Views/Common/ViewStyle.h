#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

class QPalette;
class QPushButton;
class QWidget;

// The text styles and colours the views share, derived from the application's font and palette so that
// they follow the desktop's settings: headline (bold body), caption (smaller), callout, title and title 2
// (larger), and the secondary (dimmed) and quaternary (faint fill) foreground levels.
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

// Draws a widget's text (labels and buttons) in `color`.
void setTextColor(QWidget *widget, const QColor &color);

// Button looks: prominent (filled with the accent colour) and large (taller, wider padding).
void makeProminent(QPushButton *button);
void makeLarge(QPushButton *button);

// Kestrova's own icon in every size it is drawn in (16 to 512 pixels).
QIcon applicationIcon();

// The standard margin around scrolling content (points = device-independent pixels).
inline constexpr int standardMargin = 16;

} // namespace Kestrova::ViewStyle
