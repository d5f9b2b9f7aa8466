#pragma once

// Qt first: moc, reading the view-model headers that include this one, parses <compare> only after Qt's
// headers.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <KestrovaCore/Decimal.h>

#include <optional>

// The rows of the inventory spreadsheet: which owned copies it shows, in which order, and the counts and
// money totals of its footer, which are always taken over exactly those rows.
//
// The rows of a fetch (copies not in the trash) pass, in this order: the status filter (the stored text of
// "inventoryStatusFilter": "inStock" keeps copies not disposed, "disposed" the disposed ones, any other
// text keeps all); the search (when the text is not empty, used as typed, blanks included: the catalog
// set's stored set number, else its name, lower-cased and composed (NFC), contains the lower-cased,
// composed search text; a copy without a catalog set or name has empty texts); the from bound (the
// effective date, acquisitionDate else dateAdded, on or after the start of the bound's local day); the to
// bound (strictly before the start of the local day after the bound's, so a 23- or 25-hour day still ends
// at the next midnight). They come ordered by the stored set number (empty without a catalog set) compared
// by Unicode code point: case-sensitive, not numeric, independent of the locale; stable, so copies of one
// set keep the fetch's order.
//
// Pure functions; the entries hold object pointers, so use them on the thread of the objects' context.
namespace Kestrova {
class BrickSet;
}

namespace Kestrova::InventoryRows {

// The values of the status filter (the setting "inventoryStatusFilter").
inline const QString allFilter = QStringLiteral("all");
inline const QString inStockFilter = QStringLiteral("inStock");
inline const QString disposedFilter = QStringLiteral("disposed");

struct Filter
{
    QString status; // the stored text of the setting, unchecked
    QString searchText;
    std::optional<QDateTime> from; // only the local day counts
    std::optional<QDateTime> to;
};

// What the rows read of one copy, taken once so that a keystroke filters without touching the store.
struct Entry
{
    BrickSet *copy = nullptr;
    bool isDisposed = false;
    QString setNumber; // as stored, with its variant suffix; empty without a catalog set
    QString foldedSetNumber; // foldForSearch(setNumber)
    QString foldedName; // foldForSearch(name); empty without a catalog set or name
    qint64 effectiveDate = 0; // UTC milliseconds of acquisitionDate, else dateAdded
    std::optional<KestrovaCore::Decimal> pricePaid;
    QString paidCurrency; // currencyOf(priceCurrency)
    std::optional<KestrovaCore::Decimal> disposalPrice;
    QString soldCurrency; // currencyOf(disposalCurrency)
};

// Lower-cased by Unicode's locale-independent mapping, then composed (NFC).
QString foldForSearch(const QString &text);
// <0, 0, >0 as a sorts before, with or after b by Unicode code point (not by UTF-16 code unit).
int compareCodePoints(QStringView a, QStringView b);

Entry entryOf(BrickSet *copy);
// The entries of the fetched copies in set-number order (stable).
QList<Entry> orderedEntries(const QList<BrickSet *> &fetched);
// The entries that pass the filter, in their order.
QList<const Entry *> filtered(const QList<Entry> &ordered, const Filter &filter);
// The copies of the ordered entries that pass the filter, in that order.
QList<BrickSet *> rows(const QList<Entry> &ordered, const Filter &filter);
// The same over copies in fetch order: entries, order and filter in one step.
QList<BrickSet *> rows(const QList<BrickSet *> &fetched, const Filter &filter);

// Bounds of the local days: the start of the day of `from`, the start of the day after the day of `to`.
qint64 startOfLocalDay(const QDateTime &date);
qint64 endOfLocalDay(const QDateTime &date);

// A money total of one currency. The amount is none when the sum does not fit (it is shown as "N/A").
struct CurrencyTotal
{
    QString currency;
    std::optional<KestrovaCore::Decimal> amount;

    friend bool operator==(const CurrencyTotal &, const CurrencyTotal &) = default;
};

// The code an amount is counted in: its own, or "USD" when it has none (as its cell shows it).
QString currencyOf(const std::optional<QString> &code);

// The totals of one money attribute over the rows, one per currency (never summed across currencies),
// ascending by code, skipping rows without an amount and totals equal to zero (0.00 included). Empty when
// nothing is to be shown.
enum class Amount { paid, sold };
QList<CurrencyTotal> totals(const QList<const Entry *> &rows, Amount amount);
QList<CurrencyTotal> totals(const QList<BrickSet *> &rows, Amount amount);

} // namespace Kestrova::InventoryRows
