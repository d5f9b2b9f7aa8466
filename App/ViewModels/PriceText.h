#pragma once

#include <KestrovaCore/Decimal.h>
#include <KestrovaCore/Expected.h>

#include <QString>

#include <optional>

namespace Kestrova {

// The one reading of a price as the collector types it (both price fields of the copy editor).
//
// A price is ASCII digits with at most one decimal separator, "." or ",": "12.50", "12,50", "12", ".5", "5."
// all read. A lone separator followed by exactly three digits, after a first group of one to three digits
// that does not start with 0, groups thousands instead (no supported currency has three decimal places):
// "1,234" and "1.234" read 1234, "1,000" reads 1000, "12.345" reads 12345; "0,125", ",125" and "1234,567"
// keep it as the decimal one (0.125, 0.125, 1234.567). When both "." and "," appear, the last one is the
// decimal separator and the others group thousands: they are all of the other kind, the first group holds one
// to three digits and every later group exactly three ("1.234,56" and "1,234.56" read 1234.56, "1,234,567.5"
// reads 1234567.5). Any other text is refused with the reason for the collector, and nothing of it is taken:
// letters, blanks, signs and exponents ("1e3", " 7"), two decimal separators ("1.2.3", "1,23,456",
// "1,2.3,4"), groups that are not threes ("1,23.4"), separators without a digit ("."), an amount with more
// digits than the decimal type holds. A "-" is refused with a reason of its own: prices are never negative.
//
// Thread-safe (no state).
class PriceText
{
public:
    // The amount; none for the empty text; the reason for the collector when the text does not read.
    static KestrovaCore::Expected<std::optional<KestrovaCore::Decimal>, QString> read(const QString &text);
};

} // namespace Kestrova
