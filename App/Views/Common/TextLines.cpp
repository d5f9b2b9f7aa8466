/*
 * Wraps text into at most maxLines lines by running QTextLayout one line at a time. Every line but
 * the last is taken as the layout broke it. The last line gathers all the remaining text into one
 * string, elided to the width.
 */
#include "TextLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace Kestrova::TextLines {

QStringList wrapped(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || maxLines < 1)
        return lines;
    // The layout breaks lines at the Unicode line separator, not at a plain newline.
    QString laidOut = text;
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // The loop stops at maxLines, or earlier when the layout has no text left for a new line.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // This is the last allowed line: everything from its start onward, with separators
            // turned into spaces and whitespace collapsed. If that text fits the width, it is
            // shown whole and no ellipsis appears.
            const QString rest = laidOut.mid(line.textStart()).replace(QChar::LineSeparator, u' ').simplified();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
        } else {
            // A line's trailing separator belongs to it, so it is removed and the line trimmed. A
            // blank line in the text stays an empty string.
            lines.append(laidOut.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed());
        }
    }
    layout.endLayout();
    return lines;
}

} // namespace Kestrova::TextLines
