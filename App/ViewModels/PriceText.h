#pragma once

#include <KestrovaCore/Decimal.h>
#include <KestrovaCore/Expected.h>

#include <QLocale>
#include <QString>

#include <optional>

namespace Kestrova {

// The one reading of a price as the collector types it (both price fields of the copy editor), and the form in
// which such a field shows a stored amount.
//
// A price is digits with at most one decimal separator, "." or ",": "12.50", "12,50", "12", ".5", "5." all read.
// The digits may be those of any script and the invisible direction marks are passed over (ScriptDigits):
// "١٢.٥٠" reads 12.5. A lone separator followed by exactly three digits, after a first group of one to three
// digits that does not start with 0, groups thousands instead (no supported currency has three decimal places),
// unless it is the locale's own decimal sign: "1,000" reads 1000 and "12.345" reads 12.345 in the United States,
// "1.000" reads 1000 and "12,345" reads 12.345 in Germany, both "1,234" and "1.234" read 1234 where the decimal
// sign is neither; "0,125", ",125" and "1234,567" keep it as the decimal one (0.125, 0.125, 1234.567). When both "."
// and "," appear, the last one is the decimal separator and the others group thousands: they are all of the other kind,
// the first group holds one to three digits and every later group exactly three ("1.234,56" and "1,234.56" read
// 1234.56, "1,234,567.5" reads 1234567.5).
//
// The locale's own way of writing an amount (the way the lists show prices) reads too:
// - its decimal sign and group separator where they are neither "." nor ",": the Arabic "١٬٢٣٤٫٥٠" reads
//   1234.5, the Swiss "1’234.50" and the French "1 234,50" (any blank, where the locale groups with a blank)
//   read 1234.5. The locale's own decimal sign is always the decimal separator, and so is the "." or "," of a
//   text with the locale's own group separator, whatever follows it ("1 234,567" reads 1234.567 in France);
// - its grouping where it is not in threes: the groups as the locale writes the same digits, "12,34,567.50" in
//   India, "1000.000,00" for a million in Spain, which leaves a lone first digit with the next group;
// - a whole number grouped as the locale writes it: "1,000,000" in the United States, "1.000.000" in Germany,
//   "1000,000" in Ewe (1000000 there, not 1000).
//
// Any other text is refused with the reason for the collector, and nothing of it is taken: letters, blanks where
// the locale does not group with them, signs and exponents ("1e3", " 7"), two decimal separators ("1.2.3",
// "1,23,456" outside India, "1,2.3,4"), groups that are neither threes nor the locale's ("1,23.4"), separators
// without a digit ("."), an amount with more digits than the decimal type holds. A "-" is refused with a reason
// of its own: prices are never negative.
//
// Thread-safe (no state).
class PriceText
{
public:
    // The amount as a field shows it: ASCII digits, "." before the fraction, no grouping ("1234.5"). An amount
    // with three decimals (from an import) is shown with a fourth ("1.2340"), since "1.234" typed reads 1234. It
    // reads back with read() in every locale.
    static QString show(const KestrovaCore::Decimal &amount);
    // The amount; none for the empty text; the reason for the collector when the text does not read.
    static KestrovaCore::Expected<std::optional<KestrovaCore::Decimal>, QString> read(
        const QString &text, const QLocale &locale = QLocale());
};

} // namespace Kestrova
