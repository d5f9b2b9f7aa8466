#include "InventoryRows.h"

#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"

#include <QMap>

#include <algorithm>

namespace Kestrova::InventoryRows {

using KestrovaCore::Decimal;

QString foldForSearch(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // UTF-16 puts the surrogates (U+D800..U+DFFF, the code points above U+FFFF) before U+E000..U+FFFF;
        // move them above so that units compare as the code points they stand for.
        auto fix = [](char16_t c) -> int { return c < 0xD800 ? c : c >= 0xE000 ? c - 0x800 : c + 0x2000; };
        return fix(x) < fix(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

Entry entryOf(BrickSet *copy)
{
    Entry entry;
    entry.copy = copy;
    entry.isDisposed = copy->isDisposed();
    if (const CatalogSet *set = copy->catalogSet()) {
        entry.setNumber = set->setNumber();
        entry.foldedSetNumber = foldForSearch(entry.setNumber);
        entry.foldedName = foldForSearch(set->name().value_or(QString()));
    }
    const std::optional<QDateTime> acquired = copy->acquisitionDate();
    const QDateTime effective = acquired && acquired->isValid() ? *acquired : copy->dateAdded();
    entry.effectiveDate = effective.toMSecsSinceEpoch();
    entry.pricePaid = copy->pricePaid();
    entry.paidCurrency = currencyOf(copy->priceCurrency());
    entry.disposalPrice = copy->disposalPrice();
    entry.soldCurrency = currencyOf(copy->disposalCurrency());
    return entry;
}

QList<Entry> orderedEntries(const QList<BrickSet *> &fetched)
{
    QList<Entry> entries;
    entries.reserve(fetched.size());
    for (BrickSet *copy : fetched)
        entries.append(entryOf(copy));
    const auto before = [](const Entry &a, const Entry &b) { return compareCodePoints(a.setNumber, b.setNumber) < 0; };
    // The fetch comes sorted by set number already, in most cases in this very order.
    if (!std::is_sorted(entries.begin(), entries.end(), before))
        std::stable_sort(entries.begin(), entries.end(), before);
    return entries;
}

qint64 startOfLocalDay(const QDateTime &date)
{
    return date.toLocalTime().date().startOfDay().toMSecsSinceEpoch();
}

qint64 endOfLocalDay(const QDateTime &date)
{
    // Calendar arithmetic on the day, then its start: a day of 23 or 25 hours still ends at midnight.
    return date.toLocalTime().date().addDays(1).startOfDay().toMSecsSinceEpoch();
}

QList<const Entry *> filtered(const QList<Entry> &ordered, const Filter &filter)
{
    const bool inStockOnly = filter.status == inStockFilter;
    const bool disposedOnly = filter.status == disposedFilter;
    const bool searching = !filter.searchText.isEmpty();
    const QString query = searching ? foldForSearch(filter.searchText) : QString();
    const bool hasFrom = filter.from && filter.from->isValid();
    const bool hasTo = filter.to && filter.to->isValid();
    const qint64 start = hasFrom ? startOfLocalDay(*filter.from) : 0;
    const qint64 end = hasTo ? endOfLocalDay(*filter.to) : 0;

    QList<const Entry *> result;
    result.reserve(ordered.size());
    for (const Entry &entry : ordered) {
        if ((inStockOnly && entry.isDisposed) || (disposedOnly && !entry.isDisposed))
            continue;
        if (searching && !entry.foldedSetNumber.contains(query) && !entry.foldedName.contains(query))
            continue;
        if (hasFrom && entry.effectiveDate < start)
            continue;
        if (hasTo && entry.effectiveDate >= end)
            continue;
        result.append(&entry);
    }
    return result;
}

QList<BrickSet *> rows(const QList<Entry> &ordered, const Filter &filter)
{
    const QList<const Entry *> passed = filtered(ordered, filter);
    QList<BrickSet *> result;
    result.reserve(passed.size());
    for (const Entry *entry : passed)
        result.append(entry->copy);
    return result;
}

QList<BrickSet *> rows(const QList<BrickSet *> &fetched, const Filter &filter)
{
    return rows(orderedEntries(fetched), filter);
}

QString currencyOf(const std::optional<QString> &code)
{
    return code && !code->isEmpty() ? *code : QStringLiteral("USD");
}

QList<CurrencyTotal> totals(const QList<const Entry *> &rows, Amount amount)
{
    // Per currency: the running sum, none once it overflowed.
    QMap<QString, std::optional<Decimal>> sums;
    const bool paid = amount == Amount::paid;
    for (const Entry *entry : rows) {
        const std::optional<Decimal> &value = paid ? entry->pricePaid : entry->disposalPrice;
        if (!value)
            continue;
        const QString &currency = paid ? entry->paidCurrency : entry->soldCurrency;
        auto it = sums.find(currency);
        if (it == sums.end())
            it = sums.insert(currency, Decimal());
        if (*it)
            *it = (*it)->added(*value);
    }
    QList<CurrencyTotal> result;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        if (!*it || !(*it)->isZero())
            result.append({ it.key(), *it });
    return result;
}

QList<CurrencyTotal> totals(const QList<BrickSet *> &rows, Amount amount)
{
    QList<Entry> entries;
    entries.reserve(rows.size());
    for (BrickSet *copy : rows)
        entries.append(entryOf(copy));
    QList<const Entry *> pointers;
    pointers.reserve(entries.size());
    for (const Entry &entry : entries)
        pointers.append(&entry);
    return totals(pointers, amount);
}

} // namespace Kestrova::InventoryRows
