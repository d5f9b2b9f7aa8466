/*
 * Draws the application's symbols by name from a table of drawings made in a 24-unit box, each
 * paired with an optional freedesktop theme name. paint() scales a drawing to fit any rectangle.
 * icon() returns the desktop theme's icon when it has one, and otherwise wraps the drawing in an
 * icon engine that picks a colour for each icon mode. Parts cut out of filled shapes are painted
 * white when drawn directly, but erased to transparency while the engine renders a pixmap; a
 * file-wide flag switches between the two. tag() and symbolOf() keep a symbol's name on any object
 * as a property.
 */
#include "Symbols.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>
#include <QtMath>

#include <functional>

namespace Kestrova::Symbols {

namespace {

// Drawings are made in a 24 x 24 box and scaled to the rectangle asked for.
constexpr qreal kBox = 24.0;
constexpr qreal kStroke = 1.7;

// One table entry: how the desktop theme names the symbol, and how to draw it ourselves.
struct Glyph
{
    QString themeName; // freedesktop icon name; empty when none stands for the symbol
    // Called with the painter already scaled so that the 24-unit box fills the target square;
    // coordinates run from 0 to 24.
    std::function<void(QPainter &, const QColor &)> draw;
};

// Round caps and joins keep line ends and corners soft at every scale.
QPen strokePen(const QColor &color, qreal width = kStroke)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Stroke only. A drawing that mixes strokes and solid parts switches between this and filled()
// before each shape, because the painter keeps whatever pen and brush the previous step left.
void outline(QPainter &p, const QColor &color)
{
    p.setPen(strokePen(color));
    p.setBrush(Qt::NoBrush);
}

// Solid fill only, with no outline, so a filled shape keeps exactly its geometric size.
void filled(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

// Whether knockouts clear the pixels below (drawing an icon into a transparent pixmap: the hole shows
// what the icon is drawn on) or are painted white (marks drawn straight onto a tile).
bool g_clearKnockouts = false;

// Starts the part of a glyph drawn out of a filled shape (the check on a disc); returns its colour.
QColor knockout(QPainter &p)
{
    // The Clear mode stays on for the rest of the drawing, until paint() restores the painter.
    // Every drawing shown here therefore draws its knockout parts last, so no ordinary part is
    // erased with them.
    if (g_clearKnockouts)
        p.setCompositionMode(QPainter::CompositionMode_Clear);
    // White is returned in both modes; in Clear mode the colour has no effect, because the pixels
    // are erased whatever colour is used.
    return QColor(Qt::white);
}

// Starts from the painter's current font, so the family follows the caller. The size is in box
// units and is scaled with the drawing.
void drawCenteredText(QPainter &p, const QRectF &rect, const QString &text, const QColor &color, qreal pixelSize)
{
    QFont font = p.font();
    // qMax keeps the size positive, which setPixelSize requires. Example: 12 units drawn into a
    // 16-pixel square shows as 12 × 16 / 24 = 8 pixels.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, text);
}

// Ten points that alternate between the outer tips and the inner corners of a five-pointed star.
QPolygonF starPolygon()
{
    QPolygonF star;
    // The centre sits below the box middle to balance the star. The top tip lands at 12.8 − 9.8 =
    // 3.0, and the lower tips at about 12.8 + 9.8 × sin 54° ≈ 20.7.
    const QPointF centre(12, 12.8);
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? 9.8 : 4.1;
        // The angle starts at −π/2, which points straight up because y grows downward, and steps
        // π/5 = 36°. Even steps use the outer radius and odd steps the inner one.
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        star << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    return star;
}

// A heart that is symmetric about x = 12. Every control point on the right mirrors one on the left
// (1.5↔22.5, 8↔16, 11.6↔12.4).
QPainterPath heartPath()
{
    QPainterPath path;
    // Starts at the bottom tip, goes up the left lobe to the notch at (12, 7), then down the right
    // lobe back to the tip.
    path.moveTo(12, 20.5);
    path.cubicTo(1.5, 13.5, 2.5, 4.0, 8.0, 4.0);
    path.cubicTo(10.3, 4.0, 11.6, 5.6, 12, 7.0);
    path.cubicTo(12.4, 5.6, 13.7, 4.0, 16.0, 4.0);
    path.cubicTo(21.5, 4.0, 22.5, 13.5, 12, 20.5);
    return path;
}

// A folder outline with 1.5-unit rounded corners. The tab runs along y 5 from x 4.5 to 9, slopes
// down to the body's top edge at y 7.2, and the body reaches down to y 19.5. The path ends where
// it began.
QPainterPath folderPath()
{
    QPainterPath path;
    path.moveTo(3, 18);
    path.lineTo(3, 6.5);
    path.quadTo(3, 5, 4.5, 5);
    path.lineTo(9, 5);
    path.lineTo(11, 7.2);
    path.lineTo(19.5, 7.2);
    path.quadTo(21, 7.2, 21, 8.7);
    path.lineTo(21, 18);
    path.quadTo(21, 19.5, 19.5, 19.5);
    path.lineTo(4.5, 19.5);
    path.quadTo(3, 19.5, 3, 18);
    return path;
}

// The default width of 2 is used for checks knocked out of a disc. checkmark.circle passes kStroke
// instead, so its check matches its outlined ring.
void drawCheck(QPainter &p, const QColor &color, qreal width = 2.0)
{
    p.setPen(strokePen(color, width));
    p.setBrush(Qt::NoBrush);
    // A short stroke down and to the right, then a long stroke up to the upper right.
    p.drawPolyline(QPolygonF({ QPointF(7.5, 12.5), QPointF(10.6, 15.6), QPointF(16.5, 8.8) }));
}

// A ring with two hands drawn from the centre.
void drawClock(QPainter &p, const QColor &color, const QPointF &centre, qreal radius)
{
    outline(p, color);
    p.drawEllipse(centre, radius, radius);
    // The upright hand is 0.6 of the radius long. With radius 9 at (12, 12), it ends at (12, 6.6).
    p.drawLine(centre, centre + QPointF(0, -radius * 0.6));
    // The second hand points to the lower right: (0.45r, 0.3r), which is (16.05, 14.7) for radius
    // 9.
    p.drawLine(centre, centre + QPointF(radius * 0.45, radius * 0.3));
}

// fill switches between the solid and the outlined variant; the geometry is the same for both.
void drawGrid(QPainter &p, const QColor &color, bool fill)
{
    if (fill)
        filled(p, color);
    else
        outline(p, color);
    // Four 8-unit tiles at 3 and 13 leave a 2-unit gap and together span 3 to 21 on both axes.
    for (const QPointF &origin : { QPointF(3, 3), QPointF(13, 3), QPointF(3, 13), QPointF(13, 13) })
        p.drawRoundedRect(QRectF(origin, QSizeF(8, 8)), 2, 2);
}

// Looked up by the public functions below. A name that is not a key here is unknown: it has no
// icon, no theme name, and draws nothing.
const QHash<QString, Glyph> &glyphs()
{
    // Built once, on the first call, as a function-local static.
    static const QHash<QString, Glyph> table = {
        { QStringLiteral("square.grid.2x2"),
            { QStringLiteral("view-grid"), [](QPainter &p, const QColor &c) { drawGrid(p, c, false); } } },
        { QStringLiteral("square.grid.2x2.fill"),
            { QStringLiteral("view-grid"), [](QPainter &p, const QColor &c) { drawGrid(p, c, true); } } },
        { QStringLiteral("square.grid.3x3"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    filled(p, c);
                    // Nine 5-unit squares stepped 6.5 apart: columns and rows at 3, 9.5 and 16,
                    // the last ending at 21, the same span as the 2×2 grid.
                    for (int row = 0; row < 3; ++row)
                        for (int column = 0; column < 3; ++column)
                            p.drawRoundedRect(QRectF(3 + column * 6.5, 3 + row * 6.5, 5, 5), 1, 1);
                } } },
        { QStringLiteral("list.bullet"),
            { QStringLiteral("view-list"),
                [](QPainter &p, const QColor &c) {
                    // Rows at 6.5, 12 and 17.5. Each row fills its dot and then strokes its line,
                    // so the style switches twice per row.
                    for (qreal y : { 6.5, 12.0, 17.5 }) {
                        filled(p, c);
                        p.drawEllipse(QPointF(5, y), 1.5, 1.5);
                        outline(p, c);
                        p.drawLine(QPointF(9.5, y), QPointF(20.5, y));
                    }
                } } },
        { QStringLiteral("star"),
            { QStringLiteral("non-starred"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawPolygon(starPolygon());
                } } },
        { QStringLiteral("star.fill"),
            { QStringLiteral("starred"),
                [](QPainter &p, const QColor &c) {
                    filled(p, c);
                    p.drawPolygon(starPolygon());
                } } },
        { QStringLiteral("heart"),
            { QStringLiteral("emblem-favorite"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawPath(heartPath());
                } } },
        { QStringLiteral("heart.fill"),
            { QStringLiteral("emblem-favorite"),
                [](QPainter &p, const QColor &c) {
                    filled(p, c);
                    p.drawPath(heartPath());
                } } },
        { QStringLiteral("clock"),
            { QStringLiteral("document-open-recent"),
                [](QPainter &p, const QColor &c) { drawClock(p, c, QPointF(12, 12), 9); } } },
        { QStringLiteral("clock.badge.exclamationmark"),
            { QStringLiteral("appointment-missed"),
                [](QPainter &p, const QColor &c) {
                    // The clock is smaller (radius 8) and moved down and to the left, leaving the
                    // top-right corner free for the badge disc of radius 4.5 at (18.5, 5.5).
                    drawClock(p, c, QPointF(10.5, 13), 8);
                    filled(p, c);
                    p.drawEllipse(QPointF(18.5, 5.5), 4.5, 4.5);
                    // The exclamation mark is erased out of the badge: a bar from y 3.4 to 6.0,
                    // then a point at 8.0.
                    p.setPen(strokePen(knockout(p), 1.6));
                    p.drawLine(QPointF(18.5, 3.4), QPointF(18.5, 6.0));
                    // A point drawn with a round-capped pen becomes a dot of the pen's width, 1.6
                    // units here.
                    p.drawPoint(QPointF(18.5, 8.0));
                } } },
        { QStringLiteral("questionmark.circle"),
            { QStringLiteral("dialog-question"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(12, 12), 9, 9);
                    // The question mark is centred in the ring's 18-unit square. The diamond uses
                    // 11 units because its inner area is narrower near the corners.
                    drawCenteredText(p, QRectF(3, 3, 18, 18), QStringLiteral("?"), c, 12);
                } } },
        { QStringLiteral("questionmark.diamond"),
            { QStringLiteral("dialog-question"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawPolygon(
                        QPolygonF({ QPointF(12, 2.5), QPointF(21.5, 12), QPointF(12, 21.5), QPointF(2.5, 12) }));
                    drawCenteredText(p, QRectF(3, 3, 18, 18), QStringLiteral("?"), c, 11);
                } } },
        { QStringLiteral("tag"),
            { QStringLiteral("tag"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawPolygon(QPolygonF(
                        { QPointF(3, 3), QPointF(11.5, 3), QPointF(21, 12.5), QPointF(12.5, 21), QPointF(3, 11.5) }));
                    p.drawEllipse(QPointF(7.8, 7.8), 1.5, 1.5);
                } } },
        { QStringLiteral("dollarsign.circle"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(12, 12), 9, 9);
                    drawCenteredText(p, QRectF(3, 3, 18, 18), QStringLiteral("$"), c, 12);
                } } },
        { QStringLiteral("tablecells"),
            { QStringLiteral("x-office-spreadsheet"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
                    p.drawLine(QPointF(3, 9.5), QPointF(21, 9.5));
                    p.drawLine(QPointF(3, 14.8), QPointF(21, 14.8));
                    p.drawLine(QPointF(9, 4), QPointF(9, 20));
                    p.drawLine(QPointF(15, 4), QPointF(15, 20));
                } } },
        { QStringLiteral("plus"),
            { QStringLiteral("list-add"),
                [](QPainter &p, const QColor &c) {
                    p.setPen(strokePen(c, 2.0));
                    p.drawLine(QPointF(12, 4.5), QPointF(12, 19.5));
                    p.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
                } } },
        { QStringLiteral("checklist"),
            { QStringLiteral("view-task"),
                [](QPainter &p, const QColor &c) {
                    for (qreal y : { 6.5, 12.0, 17.5 }) {
                        p.setPen(strokePen(c, 1.6));
                        // A small tick: down from (3, y) to (4.8, y + 1.8), then up to (7.8, y −
                        // 1.8). outline() then restores the standard pen for the row's line.
                        p.drawPolyline(QPolygonF({ QPointF(3, y), QPointF(4.8, y + 1.8), QPointF(7.8, y - 1.8) }));
                        outline(p, c);
                        p.drawLine(QPointF(10.5, y), QPointF(21, y));
                    }
                } } },
        { QStringLiteral("archivebox"),
            { QStringLiteral("package-x-generic"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawRoundedRect(QRectF(2.5, 4, 19, 5), 1, 1);
                    p.drawRect(QRectF(4, 9, 16, 11));
                    p.drawLine(QPointF(9.5, 12.5), QPointF(14.5, 12.5));
                } } },
        { QStringLiteral("trash"),
            { QStringLiteral("user-trash"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawLine(QPointF(3.5, 6), QPointF(20.5, 6));
                    p.drawPolyline(QPolygonF({ QPointF(9, 6), QPointF(9, 3.5), QPointF(15, 3.5), QPointF(15, 6) }));
                    p.drawPolyline(
                        QPolygonF({ QPointF(5.5, 6), QPointF(6.7, 20.5), QPointF(17.3, 20.5), QPointF(18.5, 6) }));
                    p.drawLine(QPointF(10, 10), QPointF(10, 17));
                    p.drawLine(QPointF(14, 10), QPointF(14, 17));
                } } },
        { QStringLiteral("books.vertical"),
            { QStringLiteral("accessories-dictionary"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawRoundedRect(QRectF(3, 4, 4.5, 16), 1, 1);
                    p.drawRoundedRect(QRectF(8.5, 4, 4.5, 16), 1, 1);
                    p.drawPolygon(
                        QPolygonF({ QPointF(14, 5.4), QPointF(17.6, 4.4), QPointF(21.2, 18.6), QPointF(17.6, 19.6) }));
                } } },
        { QStringLiteral("folder"),
            { QStringLiteral("folder"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawPath(folderPath());
                } } },
        { QStringLiteral("folder.badge.gearshape"),
            { QStringLiteral("folder-saved-search"),
                [](QPainter &p, const QColor &c) {
                    // The folder is drawn clipped, so that its outline stops short of the gear in
                    // the lower-right corner.
                    outline(p, c);
                    p.save();
                    // The clip removes the square from x 12 to 24 and y 11 to 24 from the box.
                    p.setClipRegion(QRegion(0, 0, 24, 24).subtracted(QRegion(12, 11, 12, 13)));
                    p.drawPath(folderPath());
                    // Restoring drops the clip before the gear is drawn, so the gear is not cut
                    // off.
                    p.restore();
                    p.setPen(strokePen(c, 1.4));
                    const QPointF centre(18, 17.5);
                    p.drawEllipse(centre, 2.4, 2.4);
                    // Six teeth, every 60°, each running from radius 3.4 to 4.8, just outside the
                    // gear's ring of radius 2.4.
                    for (int i = 0; i < 6; ++i) {
                        const qreal angle = i * M_PI / 3;
                        const QPointF unit(qCos(angle), qSin(angle));
                        p.drawLine(centre + unit * 3.4, centre + unit * 4.8);
                    }
                } } },
        { QStringLiteral("tray.2"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    // Two trays, 8 units tall, with tops at 3.5 and 12.5.
                    for (qreal top : { 3.5, 12.5 }) {
                        p.drawRoundedRect(QRectF(3, top, 18, 8), 2, 2);
                        // A line across the tray's middle (top + 4) that dips 1.5 units between x
                        // 9.5 and 14.5 to show the tray's opening.
                        p.drawPolyline(QPolygonF({ QPointF(3, top + 4), QPointF(8.5, top + 4), QPointF(9.5, top + 5.5),
                            QPointF(14.5, top + 5.5), QPointF(15.5, top + 4), QPointF(21, top + 4) }));
                    }
                } } },
        { QStringLiteral("checkmark.circle"),
            { QStringLiteral("emblem-default"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(12, 12), 9, 9);
                    drawCheck(p, c, kStroke);
                } } },
        { QStringLiteral("checkmark.circle.fill"),
            { QStringLiteral("emblem-default"),
                [](QPainter &p, const QColor &c) {
                    filled(p, c);
                    p.drawEllipse(QPointF(12, 12), 10, 10);
                    // The check is erased out of the solid disc at the default width of 2.
                    drawCheck(p, knockout(p));
                } } },
        { QStringLiteral("arrow.right.circle"),
            { QStringLiteral("go-next"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(12, 12), 9, 9);
                    p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
                    p.drawPolyline(QPolygonF({ QPointF(12.8, 8.3), QPointF(16.5, 12), QPointF(12.8, 15.7) }));
                } } },
        { QStringLiteral("arrow.uturn.backward"),
            { QStringLiteral("edit-undo"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    QPainterPath path;
                    path.moveTo(7, 9);
                    path.lineTo(15, 9);
                    path.cubicTo(22, 9, 22, 19, 15, 19);
                    path.lineTo(10, 19);
                    p.drawPath(path);
                    p.drawPolyline(QPolygonF({ QPointF(10.5, 5.5), QPointF(7, 9), QPointF(10.5, 12.5) }));
                } } },
        { QStringLiteral("plus.circle.fill"),
            { QStringLiteral("list-add"),
                [](QPainter &p, const QColor &c) {
                    filled(p, c);
                    p.drawEllipse(QPointF(12, 12), 10, 10);
                    p.setPen(strokePen(knockout(p), 2.0));
                    p.drawLine(QPointF(12, 7), QPointF(12, 17));
                    p.drawLine(QPointF(7, 12), QPointF(17, 12));
                } } },
        { QStringLiteral("plus"),
            { QStringLiteral("list-add"),
                [](QPainter &p, const QColor &c) {
                    p.setPen(strokePen(c, 2.2));
                    p.drawLine(QPointF(12, 5), QPointF(12, 19));
                    p.drawLine(QPointF(5, 12), QPointF(19, 12));
                } } },
        { QStringLiteral("minus"),
            { QStringLiteral("list-remove"),
                [](QPainter &p, const QColor &c) {
                    p.setPen(strokePen(c, 2.2));
                    p.drawLine(QPointF(5, 12), QPointF(19, 12));
                } } },
        { QStringLiteral("ellipsis.circle"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(12, 12), 9, 9);
                    filled(p, c);
                    for (qreal x : { 8.0, 12.0, 16.0 })
                        p.drawEllipse(QPointF(x, 12), 1.3, 1.3);
                } } },
        { QStringLiteral("xmark.circle.fill"),
            { QStringLiteral("edit-clear"),
                [](QPainter &p, const QColor &c) {
                    filled(p, c);
                    p.drawEllipse(QPointF(12, 12), 10, 10);
                    p.setPen(strokePen(knockout(p), 2.0));
                    p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
                    p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
                } } },
        { QStringLiteral("line.3.horizontal.decrease.circle"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(12, 12), 9, 9);
                    p.drawLine(QPointF(7, 9), QPointF(17, 9));
                    p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
                    p.drawLine(QPointF(10.5, 15), QPointF(13.5, 15));
                } } },
        { QStringLiteral("magnifyingglass"),
            { QStringLiteral("edit-find"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
                    p.setPen(strokePen(c, 2.2));
                    p.drawLine(QPointF(14.8, 14.8), QPointF(20.5, 20.5));
                } } },
        { QStringLiteral("photo"),
            { QStringLiteral("image-x-generic"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2.5, 2.5);
                    p.drawPolyline(QPolygonF({ QPointF(5, 17), QPointF(10, 11.5), QPointF(13.5, 15),
                        QPointF(15.8, 12.8), QPointF(19, 16.5) }));
                    filled(p, c);
                    p.drawEllipse(QPointF(15.8, 8.6), 1.6, 1.6);
                } } },
        { QStringLiteral("book.closed"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
                    p.drawLine(QPointF(8.5, 3), QPointF(8.5, 21));
                } } },
        { QStringLiteral("safari"),
            { QStringLiteral("web-browser"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(12, 12), 9, 9);
                    filled(p, c);
                    p.drawPolygon(QPolygonF(
                        { QPointF(16.5, 7.5), QPointF(13.2, 13.2), QPointF(7.5, 16.5), QPointF(10.8, 10.8) }));
                } } },
        { QStringLiteral("info.circle"),
            { QStringLiteral("dialog-information"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(12, 12), 9, 9);
                    p.drawLine(QPointF(12, 11), QPointF(12, 17));
                    filled(p, c);
                    p.drawEllipse(QPointF(12, 7.6), 1.2, 1.2);
                } } },
        { QStringLiteral("archivebox"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawRect(QRectF(3, 4, 18, 5));
                    p.drawRect(QRectF(4.5, 9, 15, 11));
                    p.drawLine(QPointF(10, 13), QPointF(14, 13));
                } } },
        { QStringLiteral("arrow.clockwise"),
            { QStringLiteral("view-refresh"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    // Arc angles are in sixteenths of a degree, counterclockwise from three
                    // o'clock. Starting at 60° and spanning 300° leaves a gap at the upper right,
                    // where the arrowhead sits near the arc's start point, about (16, 5.1).
                    p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 300 * 16);
                    p.drawPolyline(QPolygonF({ QPointF(15, 3), QPointF(17.5, 5.5), QPointF(15, 8) }));
                } } },
        { QStringLiteral("arrow.up.right"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawLine(QPointF(6, 18), QPointF(18, 6));
                    p.drawPolyline(QPolygonF({ QPointF(9, 6), QPointF(18, 6), QPointF(18, 15) }));
                } } },
        { QStringLiteral("arrow.down.right"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawLine(QPointF(6, 6), QPointF(18, 18));
                    p.drawPolyline(QPolygonF({ QPointF(18, 9), QPointF(18, 18), QPointF(9, 18) }));
                } } },
        { QStringLiteral("sparkles"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    filled(p, c);
                    // A large four-pointed sparkle centred at (10, 12), with tips at y 3 and 21
                    // and at x 1 and 19.
                    p.drawPolygon(QPolygonF({ QPointF(10, 3), QPointF(12, 10), QPointF(19, 12), QPointF(12, 14),
                        QPointF(10, 21), QPointF(8, 14), QPointF(1, 12), QPointF(8, 10) }));
                    // A small sparkle centred at (19, 6), with tips at y 2 and 10 and at x 15 and
                    // 23.
                    p.drawPolygon(QPolygonF({ QPointF(19, 2), QPointF(20, 5), QPointF(23, 6), QPointF(20, 7),
                        QPointF(19, 10), QPointF(18, 7), QPointF(15, 6), QPointF(18, 5) }));
                } } },
        { QStringLiteral("clock.arrow.circlepath"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    // Starts at 200° and spans 300°, ending at 140°. This leaves a gap on the left
                    // side, where the arrowhead polyline at x 2 to 7 is drawn; the clock hands go
                    // inside the circle.
                    p.drawArc(QRectF(3, 3, 18, 18), 200 * 16, 300 * 16);
                    p.drawPolyline(QPolygonF({ QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14) }));
                    p.drawPolyline(QPolygonF({ QPointF(2, 10), QPointF(4, 13.5), QPointF(7, 11) }));
                } } },
        { QStringLiteral("calendar"),
            { QStringLiteral("x-office-calendar"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawRoundedRect(QRectF(3, 5, 18, 16), 2.5, 2.5);
                    p.drawLine(QPointF(3, 10), QPointF(21, 10));
                    p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
                    p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
                } } },
        { QStringLiteral("square.stack.3d.up"),
            { QString(),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawPolygon(QPolygonF({ QPointF(12, 3), QPointF(21, 7.5), QPointF(12, 12), QPointF(3, 7.5) }));
                    p.drawPolyline(QPolygonF({ QPointF(3, 12), QPointF(12, 16.5), QPointF(21, 12) }));
                    p.drawPolyline(QPolygonF({ QPointF(3, 16.5), QPointF(12, 21), QPointF(21, 16.5) }));
                } } },
        { QStringLiteral("gearshape"),
            { QStringLiteral("preferences-system"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    // Eight teeth, every 45°, as strokes from the body ring (radius 6.5) out to
                    // radius 9.5.
                    for (int i = 0; i < 8; ++i) {
                        const qreal angle = i * M_PI / 4;
                        p.drawLine(QPointF(12 + 6.5 * qCos(angle), 12 + 6.5 * qSin(angle)),
                            QPointF(12 + 9.5 * qCos(angle), 12 + 9.5 * qSin(angle)));
                    }
                    p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
                    p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
                } } },
        { QStringLiteral("key"),
            { QStringLiteral("dialog-password"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    // The bow's right edge is at x 7.5 + 4.5 = 12, exactly where the shaft begins.
                    p.drawEllipse(QPointF(7.5, 12), 4.5, 4.5);
                    // The shaft runs to x 21 and turns down to 15.5 as the first bit; the line at
                    // 17.5 adds a second, shorter bit.
                    p.drawPolyline(QPolygonF({ QPointF(12, 12), QPointF(21, 12), QPointF(21, 15.5) }));
                    p.drawLine(QPointF(17.5, 12), QPointF(17.5, 15));
                } } },
        { QStringLiteral("sidebar.left"),
            { QStringLiteral("view-split-left-right"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawRoundedRect(QRectF(3, 5, 18, 14), 2.5, 2.5);
                    p.drawLine(QPointF(9, 5), QPointF(9, 19));
                } } },
        { QStringLiteral("internaldrive"),
            { QStringLiteral("drive-harddisk"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawRoundedRect(QRectF(2.5, 7, 19, 10), 2.5, 2.5);
                    filled(p, c);
                    p.drawEllipse(QPointF(17.5, 12), 1.2, 1.2);
                } } },
        { QStringLiteral("info.circle"),
            { QStringLiteral("help-about"),
                [](QPainter &p, const QColor &c) {
                    outline(p, c);
                    p.drawEllipse(QPointF(12, 12), 9, 9);
                    p.setPen(strokePen(c, 2.0));
                    p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
                    p.drawPoint(QPointF(12, 7.8));
                } } },
        { QStringLiteral("arrow.down.circle.fill"),
            { QStringLiteral("go-down"),
                [](QPainter &p, const QColor &c) {
                    filled(p, c);
                    p.drawEllipse(QPointF(12, 12), 10, 10);
                    p.setPen(strokePen(knockout(p), 2.0));
                    p.setBrush(Qt::NoBrush);
                    p.drawLine(QPointF(12, 7), QPointF(12, 16.5));
                    p.drawPolyline(QPolygonF({ QPointF(8.3, 12.8), QPointF(12, 16.5), QPointF(15.7, 12.8) }));
                } } },
        { QStringLiteral("exclamationmark.triangle.fill"),
            { QStringLiteral("dialog-warning"),
                [](QPainter &p, const QColor &c) {
                    QPainterPath triangle;
                    triangle.moveTo(12, 2.8);
                    triangle.lineTo(22, 20.2);
                    triangle.lineTo(2, 20.2);
                    triangle.closeSubpath();
                    // Stroking the filled triangle with a round-joined pen of the same colour
                    // rounds its corners. It also grows the triangle by one unit on each side, to
                    // about 1 to 23 across.
                    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.setBrush(c);
                    p.drawPath(triangle);
                    // The exclamation mark is erased out of the triangle: a bar from y 9 to 13.8,
                    // then a round dot at 17.
                    p.setPen(strokePen(knockout(p), 2.0));
                    p.drawLine(QPointF(12, 9), QPointF(12, 13.8));
                    p.drawPoint(QPointF(12, 17));
                } } },
    };
    return table;
}

// Draws one of our drawings at any size, in the palette's text colour (dimmed when disabled).
class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(QString symbolName, QColor color)
        : m_symbolName(std::move(symbolName))
        , m_color(std::move(color))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The application palette is used because an icon engine paints without knowing the widget
        // it is painted for.
        const QPalette palette = QApplication::palette();
        // An invalid stored colour means "follow the palette": window text normally, highlighted
        // text when selected. A colour given at creation stays fixed.
        QColor color = m_color.isValid() ? m_color : palette.color(QPalette::WindowText);
        // Disabled dims any colour, even a fixed one. Example: opaque window text (alpha 1.0)
        // becomes alpha 0.4.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        else if (mode == QIcon::Selected && !m_color.isValid())
            color = palette.color(QPalette::HighlightedText);
        // The icon state (on or off) is ignored: both states draw the same symbol.
        Symbols::paint(painter, rect, m_symbolName, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap starts fully transparent, so only the drawn strokes and fills become opaque.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // While the flag is set, knockout() erases pixels, so the check in a filled disc becomes a
        // see-through hole instead of white paint.
        g_clearKnockouts = true;
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        // Reset at once, so later direct paints (such as SymbolView) paint knockouts white again.
        g_clearKnockouts = false;
        return pixmap;
    }

    // A copy of the icon gets its own engine with the same name and colour, so it keeps drawing
    // the same symbol.
    QIconEngine *clone() const override { return new GlyphIconEngine(m_symbolName, m_color); }
    // Identifies this engine type to QIcon; the same key is shared by every symbol.
    QString key() const override { return QStringLiteral("KestrovaGlyph"); }

private:
    QString m_symbolName;
    QColor m_color;
};

} // namespace

QString themeName(const QString &symbolName)
{
    // A name missing from the table returns an empty string, just like a symbol whose entry has no
    // theme name.
    const auto it = glyphs().constFind(symbolName);
    return it == glyphs().constEnd() ? QString() : it->themeName;
}

bool isKnown(const QString &symbolName)
{
    return glyphs().contains(symbolName);
}

QIcon icon(const QString &symbolName, const QColor &color)
{
    // An unknown name gives a null QIcon rather than an empty engine.
    if (!isKnown(symbolName))
        return {};
    const QString name = themeName(symbolName);
    // When the current theme provides the named icon, it is returned as the theme draws it, so
    // `color` applies only to the drawing used as a fallback.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QIcon(new GlyphIconEngine(symbolName, color));
}

void paint(QPainter *painter, const QRectF &rect, const QString &symbolName, const QColor &color)
{
    const auto it = glyphs().constFind(symbolName);
    // An unknown name or an empty rectangle draws nothing and leaves the painter untouched.
    if (it == glyphs().constEnd() || rect.isEmpty())
        return;
    // The drawing is fitted to a centred square on the shorter side, so its proportions are kept.
    const qreal side = qMin(rect.width(), rect.height());
    // save/restore undoes everything the drawing changes: transform, antialiasing, pen, brush,
    // font, and the Clear mode a knockout may set. The caller's painter is therefore unchanged
    // afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Example: for a 40 × 20 rectangle at (0, 0), side is 20, the centre is (20, 10), and the box
    // origin moves to (10, 0).
    painter->translate(rect.center() - QPointF(side / 2, side / 2));
    // Continuing the example: the scale is 20 / 24 ≈ 0.833, so box units 0 to 24 land on x 10 to
    // 30 and y 0 to 20.
    painter->scale(side / kBox, side / kBox);
    it->draw(*painter, color);
    painter->restore();
}

void apply(QAction *action, const QString &symbolName)
{
    // The action is also tagged, so symbolOf(action) gives the name back whether the icon came
    // from the theme or from the drawing.
    action->setIcon(icon(symbolName));
    tag(action, symbolName);
}

void tag(QObject *object, const QString &symbolName)
{
    // A later call replaces the name stored earlier under the same property.
    object->setProperty(propertyName, symbolName);
}

QString symbolOf(const QObject *object)
{
    // A null object, or an object that was never tagged (whose property converts to an empty
    // string), both give an empty name.
    return object ? object->property(propertyName).toString() : QString();
}

} // namespace Kestrova::Symbols
