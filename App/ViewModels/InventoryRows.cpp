/*
 * Turns fetched stored values into Entry and SetFacts, filters a list of entries, and sums money
 * per currency. copyColumns and setColumns fix the order of the attributes, and entryOf and
 * setFactsOf read the values by the positions in the CopyColumn and SetColumn enums, so each list
 * must stay in step with its enum. filtered and totals work only on these plain values; filtered
 * reads the folded texts from setFactsOf and the index that InventoryEntries sets.
 */
#include "InventoryRows.h"

#include "Models/VocabularyAttribute.h"
#include "Store/AttributeTraits.h"
#include "Store/ManagedObject.h"

#include <algorithm>

namespace Kestrova::InventoryRows {

using KestrovaCore::Decimal;

namespace {

// The indexes of copyColumns() and setColumns().
enum CopyColumn {
    // Each enumerator is the position of its attribute in copyColumns(); reordering one without
    // the other misreads every copy.
    copyCatalogSet,
    copyIsDisposed,
    copyAcquisitionDate,
    copyDateAdded,
    copyPricePaid,
    copyPriceCurrency,
    copyDisposalPrice,
    copyDisposalCurrency,
    copyOverallCondition,
    copyBuiltStatus,
    copyDisposalType,
    copyDisposalDate,
};
// Positions in setColumns(), in the same order.
enum SetColumn { setNumberValue, setNameValue, setYearValue };

std::optional<QString> textOf(const StoredValue &value)
{
    return FromStored<std::optional<QString>>::get(value);
}

} // namespace

const QStringList &copyColumns()
{
    static const QStringList columns { QStringLiteral("catalogSet"), QStringLiteral("isDisposed"),
        QStringLiteral("acquisitionDate"), QStringLiteral("dateAdded"), QStringLiteral("pricePaid"),
        QStringLiteral("priceCurrency"), QStringLiteral("disposalPrice"), QStringLiteral("disposalCurrency"),
        QStringLiteral("overallCondition"), QStringLiteral("builtStatus"), QStringLiteral("disposalType"),
        QStringLiteral("disposalDate") };
    return columns;
}

const QStringList &setColumns()
{
    static const QStringList columns { QStringLiteral("setNumber"), QStringLiteral("name"), QStringLiteral("year") };
    return columns;
}

std::vector<StoredValue> valuesOf(const ManagedObject &object, const QStringList &columns)
{
    std::vector<StoredValue> values;
    values.reserve(size_t(columns.size()));
    for (const QString &column : columns)
        values.push_back(object.storedValue(column));
    return values;
}

SetFacts setFactsOf(const std::vector<StoredValue> &values)
{
    SetFacts facts;
    // A missing set number becomes empty text, which sorts before any other number by code point.
    facts.setNumber = textOf(values[setNumberValue]).value_or(QString());
    facts.name = textOf(values[setNameValue]).value_or(QString());
    facts.year = FromStored<qint64>::get(values[setYearValue]);
    facts.foldedSetNumber = foldForSearch(facts.setNumber);
    facts.foldedName = foldForSearch(facts.name);
    return facts;
}

Entry entryOf(const ObjectID &id, const std::vector<StoredValue> &values)
{
    Entry entry;
    entry.id = id;
    entry.setKey = storedToInteger(values[copyCatalogSet]);
    entry.isDisposed = FromStored<bool>::get(values[copyIsDisposed]);
    entry.acquisitionDate = storedToDate(values[copyAcquisitionDate]);
    entry.dateAdded = FromStored<QDateTime>::get(values[copyDateAdded]);
    // The acquisition date counts only when it is present and valid; otherwise dateAdded stands
    // in, so a copy with an invalid acquisition date is filtered by when it was added.
    const bool acquired = entry.acquisitionDate && entry.acquisitionDate->isValid();
    entry.effectiveDate = (acquired ? *entry.acquisitionDate : entry.dateAdded).toMSecsSinceEpoch();
    entry.pricePaid = storedToDecimal(values[copyPricePaid]);
    entry.priceCurrency = textOf(values[copyPriceCurrency]);
    entry.disposalPrice = storedToDecimal(values[copyDisposalPrice]);
    entry.disposalCurrency = textOf(values[copyDisposalCurrency]);
    entry.overallCondition = vocabularyValue<KestrovaCore::OverallCondition>(textOf(values[copyOverallCondition]));
    entry.builtStatus = vocabularyValue<KestrovaCore::BuiltStatus>(textOf(values[copyBuiltStatus]));
    entry.disposalType = vocabularyValue<KestrovaCore::DisposalType>(textOf(values[copyDisposalType]));
    entry.disposalDate = storedToDate(values[copyDisposalDate]);
    return entry;
}

QString foldForSearch(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

qint64 startOfLocalDay(const QDateTime &date)
{
    // Converted to local time first, so the day is the local calendar day and not the UTC one.
    return date.toLocalTime().date().startOfDay().toMSecsSinceEpoch();
}

qint64 endOfLocalDay(const QDateTime &date)
{
    // Calendar arithmetic on the day, then its start: a day of 23 or 25 hours still ends at midnight.
    return date.toLocalTime().date().addDays(1).startOfDay().toMSecsSinceEpoch();
}

QList<Entry *> filtered(const std::vector<Entry *> &ordered, const Filter &filter, qsizetype setCount)
{
    const bool inStockOnly = filter.status == inStockFilter;
    const bool disposedOnly = filter.status == disposedFilter;
    const bool searching = !filter.searchText.isEmpty();
    // The query is folded once, in the same way as the set texts, so contains compares like with
    // like.
    const QString query = searching ? foldForSearch(filter.searchText) : QString();
    const bool hasFrom = filter.from && filter.from->isValid();
    const bool hasTo = filter.to && filter.to->isValid();
    const qint64 start = hasFrom ? startOfLocalDay(*filter.from) : 0;
    const qint64 end = hasTo ? endOfLocalDay(*filter.to) : 0;
    // Whether each set is found: judged once per set, not once per copy (0 unknown, 1 found, 2 not).
    std::vector<char> found(searching ? size_t(setCount) : 0, 0);
    const auto setFound = [&](const SetFacts *set) {
        if (!set)
            return false; // no catalog set: empty texts
        char &known = found[size_t(set->index)];
        if (!known)
            known = set->foldedSetNumber.contains(query) || set->foldedName.contains(query) ? 1 : 2;
        return known == 1;
    };

    QList<Entry *> result;
    result.reserve(qsizetype(ordered.size()));
    for (Entry *entry : ordered) {
        // Any status other than the two known texts keeps both disposed and in-stock copies.
        if ((inStockOnly && entry->isDisposed) || (disposedOnly && !entry->isDisposed))
            continue;
        if (searching && !setFound(entry->set))
            continue;
        if (hasFrom && entry->effectiveDate < start)
            continue;
        // The end is exclusive: for a to bound of 5 March, end is the start of 6 March local, so a
        // copy dated 23:59 on 5 March passes.
        if (hasTo && entry->effectiveDate >= end)
            continue;
        result.append(entry);
    }
    return result;
}

QStringView currencyOf(const std::optional<QString> &code)
{
    static const QString fallback = QStringLiteral("USD");
    return code && !code->isEmpty() ? QStringView(*code) : QStringView(fallback);
}

QList<CurrencyTotal> totals(const QList<Entry *> &rows, Amount amount)
{
    // Per currency: the running sum, none once it overflowed. A handful of currencies: a short list.
    struct Sum
    {
        QStringView currency;
        std::optional<Decimal> amount;
    };
    std::vector<Sum> sums;
    const bool paid = amount == Amount::paid;
    for (const Entry *entry : rows) {
        const std::optional<Decimal> &value = paid ? entry->pricePaid : entry->disposalPrice;
        if (!value)
            continue;
        const QStringView currency = currencyOf(paid ? entry->priceCurrency : entry->disposalCurrency);
        // A linear scan over the few currencies, comparing the code texts.
        auto sum = std::find_if(sums.begin(), sums.end(), [currency](const Sum &s) { return s.currency == currency; });
        if (sum == sums.end())
            sum = sums.insert(sums.end(), { currency, Decimal() });
        // Once added leaves a sum without a value, the sum stays at none, and later rows do not
        // bring it back.
        if (sum->amount)
            sum->amount = sum->amount->added(*value);
    }
    // QStringView's operator< compares by UTF-16 code unit.
    std::sort(sums.begin(), sums.end(), [](const Sum &a, const Sum &b) { return a.currency < b.currency; });
    QList<CurrencyTotal> result;
    // An overflowed sum is kept and a zero sum dropped; toString copies each view, which points
    // into an entry's code or the static fallback.
    for (const Sum &sum : sums)
        if (!sum.amount || !sum.amount->isZero())
            result.append({ sum.currency.toString(), sum.amount });
    return result;
}

} // namespace Kestrova::InventoryRows
