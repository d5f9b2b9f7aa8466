#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QAction;
class QObject;
class QPainter;
class QRectF;
class QWidget;

namespace Kestrova::Symbols {

// The widget and action property that keeps the symbol name an icon was made for, so that tests (and
// accessibility tools) can tell which symbol a control shows whatever icon theme drew it.
inline constexpr const char *propertyName = "symbolName";

// The icon of a symbol name of the views ("trash", "folder", "star.fill", ...): the freedesktop theme
// icon that stands for it when the current icon theme has one, else a Qt standard icon where one fits,
// else a line drawing of our own in `color` (the palette's text colour when invalid). An unknown name gives
// a null icon. GUI thread only.
QIcon icon(const QString &symbolName, const QColor &color = QColor());

// The freedesktop icon name a symbol maps to; empty for an unknown symbol.
QString themeName(const QString &symbolName);
bool isKnown(const QString &symbolName);

// Draws our own drawing of the symbol into `rect` in `color` (for marks drawn inside tiles and
// delegates: the green check mark, the yellow star, the photo placeholder). Nothing for an unknown name.
void paint(QPainter *painter, const QRectF &rect, const QString &symbolName, const QColor &color);

// Sets the icon and records the symbol name on the action or widget.
void apply(QAction *action, const QString &symbolName);
void tag(QObject *object, const QString &symbolName);
QString symbolOf(const QObject *object);

} // namespace Kestrova::Symbols
