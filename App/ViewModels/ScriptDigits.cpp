/*
 * Walks the text by code point, so digits outside the Basic Multilingual Plane count too: every
 * decimal digit becomes its ASCII value digit and format characters are dropped.
 */
#include "ScriptDigits.h"

#include <QList>

namespace Kestrova {

QString ScriptDigits::plain(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isDigit(c))
            plain.append(QChar(u'0' + QChar::digitValue(c)));
        else if (QChar::category(c) != QChar::Other_Format)
            plain.append(QChar::fromUcs4(c));
    }
    return plain;
}

} // namespace Kestrova
