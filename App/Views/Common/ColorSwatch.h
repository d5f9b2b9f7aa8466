#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

namespace Kestrova {

// A round swatch of a catalogue colour, given as its hex code ("808080"), with a faint outline so that
// white and very light colours stay visible. Holds only what it is given. `colorFromHex` is the one rule
// that turns a catalogue colour's hex code into a colour; delegates that draw swatches call `paint`.
// GUI thread only.
class ColorSwatch : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSwatch(const QString &hexCode, int size = 12, QWidget *parent = nullptr);

    // The code read as an unsigned hexadecimal number from its start: leading blanks skipped, an optional
    // "0x"/"0X" taken, reading stops at the first non-hex character; no digit reads as 0 (black). Only the
    // low 24 bits count (red 16-23, green 8-15, blue 0-7); the colour is opaque.
    static QColor colorFromHex(const QString &hexCode);

    // A circle of `color` filling `rect`, with a 0.5-wide outline in the palette's text colour at 20%.
    static void paint(QPainter *painter, const QRectF &rect, const QColor &color, const QColor &foreground);

    QString hexCode() const { return m_hexCode; }
    void setHexCode(const QString &hexCode);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_hexCode;
    int m_size;
};

} // namespace Kestrova
