#pragma once

// Qt first: moc, reading the view-model headers that include this one, parses <compare> only after Qt's
// headers.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "Store/ObjectID.h"
#include "Store/StoredValue.h"

#include <KestrovaCore/ConditionVocabulary.h>
#include <KestrovaCore/Decimal.h>

#include <optional>
#include <vector>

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
// set keep the store's order (InventoryEntries keeps them so).
//
// What the rows read of a copy and of its catalog set are stored values (Context::fetchValues, or the
// values of a loaded object), turned into an Entry and SetFacts once, so that a keystroke filters without
// touching the store. Pure functions and plain values.
namespace Kestrova {
class ManagedObject;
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

// The attributes read of every copy and of every catalog set, in the order of the values handed to
// entryOf() and setFactsOf().
const QStringList &copyColumns();
const QStringList &setColumns();
// The values of those columns of a loaded object, unsaved changes included (as fetchValues gives them).
std::vector<StoredValue> valuesOf(const ManagedObject &object, const QStringList &columns);

// What the rows and the cells read of one catalog set.
struct SetFacts
{
    QString setNumber; // as stored, with its variant suffix
    QString name; // empty without one
    qint64 year = 0;
    QString foldedSetNumber; // foldForSearch(setNumber)
    QString foldedName; // foldForSearch(name)
    int rank = 0; // place of its set number among the sets read (equal numbers share one)
    int index = 0; // place among the sets read

    // Whether the rows and cells would read the same of both.
    bool sameFacts(const SetFacts &other) const
    {
        return setNumber == other.setNumber && name == other.name && year == other.year;
    }
};

// What the rows and the cells read of one copy.
struct Entry
{
    ObjectID id;
    std::optional<qint64> setKey; // its catalog set's key, none without one
    const SetFacts *set = nullptr; // the facts of that set; null without a catalog set
    bool isDisposed = false;
    qint64 effectiveDate = 0; // UTC milliseconds of acquisitionDate, else dateAdded
    std::optional<KestrovaCore::Decimal> pricePaid;
    std::optional<QString> priceCurrency;
    std::optional<KestrovaCore::Decimal> disposalPrice;
    std::optional<QString> disposalCurrency;
    std::optional<KestrovaCore::OverallCondition> overallCondition;
    std::optional<KestrovaCore::BuiltStatus> builtStatus;
    std::optional<KestrovaCore::DisposalType> disposalType;
    std::optional<QDateTime> acquisitionDate;
    std::optional<QDateTime> disposalDate;
    QDateTime dateAdded;
};

// From the values of setColumns() (rank and index are left to the caller).
SetFacts setFactsOf(const std::vector<StoredValue> &values);
// From the values of copyColumns() (the set's facts are left to the caller).
Entry entryOf(const ObjectID &id, const std::vector<StoredValue> &values);

// Lower-cased by Unicode's locale-independent mapping, then composed (NFC).
QString foldForSearch(const QString &text);

// The entries that pass the filter, in the order given. `setCount` is the number of sets read (the search
// is judged once per set).
QList<Entry *> filtered(const std::vector<Entry *> &ordered, const Filter &filter, qsizetype setCount);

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
QStringView currencyOf(const std::optional<QString> &code);

// The totals of one money attribute over the rows, one per currency (never summed across currencies),
// ascending by code, skipping rows without an amount and totals equal to zero (0.00 included). Empty when
// nothing is to be shown.
enum class Amount { paid, sold };
QList<CurrencyTotal> totals(const QList<Entry *> &rows, Amount amount);

} // namespace Kestrova::InventoryRows
