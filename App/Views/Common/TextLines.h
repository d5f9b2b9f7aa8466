#pragma once

#include <QStringList>

class QFont;

namespace Kestrova::TextLines {

// The text wrapped into lines of `width` (device-independent pixels) in `font`, at most `maxLines` of them:
// it breaks at word boundaries (inside a word only when the word alone is wider), and at line breaks in the
// text; when the text needs more lines, the last one holds the rest, elided at its end. No text gives no line.
QStringList wrapped(const QString &text, const QFont &font, qreal width, int maxLines);

} // namespace Kestrova::TextLines
