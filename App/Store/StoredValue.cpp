#include "StoredValue.h"

#include <algorithm>
#include <cmath>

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
    // Mostly the texts differ first at two units that are not surrogates: their order is the code points'.
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype m = 0;
    while (m < common && a[m] == b[m])
        ++m;
    if (m == common)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    if (!a[m].isSurrogate() && !b[m].isSurrogate())
        return a[m].unicode() < b[m].unicode() ? -1 : 1;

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

namespace {

// SQLite's storage-class order: null, numbers, text.
int rank(const StoredValue &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return 0;
    if (std::holds_alternative<QString>(v))
        return 2;
    return 1;
}

// An integer against a real as SQLite compares them: exactly, without rounding the integer.
int compareIntegerWithReal(qint64 i, double r)
{
    if (r != r) // NaN is stored as NULL by SQLite and never read back
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    if (r < -9223372036854775808.0)
        return 1;
    const double whole = std::trunc(r);
    const auto w = qint64(whole);
    if (i != w)
        return i < w ? -1 : 1;
    const double fraction = r - whole;
    return fraction > 0 ? -1 : (fraction < 0 ? 1 : 0);
}

} // namespace

int compareStoredValues(const StoredValue &a, const StoredValue &b)
{
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        const auto *xi = std::get_if<qint64>(&a);
        const auto *yi = std::get_if<qint64>(&b);
        if (xi && yi)
            return *xi < *yi ? -1 : (*xi > *yi ? 1 : 0);
        if (xi)
            return compareIntegerWithReal(*xi, std::get<double>(b));
        if (yi)
            return -compareIntegerWithReal(*yi, std::get<double>(a));
        const double x = std::get<double>(a);
        const double y = std::get<double>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (const auto *x = std::get_if<QString>(&a))
        return compareCodePoints(*x, std::get<QString>(b));
    return 0;
}

} // namespace Kestrova
