#include "StoredValue.h"

namespace Kestrova {

namespace {

// Reads one code point and advances; a lone surrogate counts as itself.
char32_t nextCodePoint(QStringView text, qsizetype &i)
{
    const char16_t unit = text[i++].unicode();
    if (QChar::isHighSurrogate(unit) && i < text.size() && QChar::isLowSurrogate(text[i].unicode()))
        return QChar::surrogateToUcs4(unit, text[i++].unicode());
    return unit;
}

} // namespace

int compareCodePoints(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Fast path: equal code units that are not surrogates.
        if (a[i] == b[j] && !a[i].isSurrogate()) {
            ++i;
            ++j;
            continue;
        }
        const char32_t x = nextCodePoint(a, i);
        const char32_t y = nextCodePoint(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

int compareStoredValues(const StoredValue &a, const StoredValue &b)
{
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    if (const auto *x = std::get_if<qint64>(&a)) {
        const qint64 y = std::get<qint64>(b);
        return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    if (const auto *x = std::get_if<QString>(&a))
        return compareCodePoints(*x, std::get<QString>(b));
    return 0;
}

} // namespace Kestrova
