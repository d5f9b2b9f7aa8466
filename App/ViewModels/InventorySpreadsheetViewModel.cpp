#include "InventorySpreadsheetViewModel.h"

#include "Formatters.h"
#include "Foundation/Settings.h"
#include "InventorySpreadsheetModel.h"
#include "Models/BrickSet.h"
#include "Store/Context.h"
#include "Store/FetchedResultsModel.h"
#include "Store/KeyPath.h"

namespace Kestrova {

InventorySpreadsheetViewModel::InventorySpreadsheetViewModel(Context &context, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_table(new InventorySpreadsheetModel(this))
{
    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(key(QStringLiteral("isTrashed")) == false);
    request.setSortDescriptors({ SortDescriptor(QStringLiteral("catalogSet.setNumber")) });
    request.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    m_fetch = std::make_unique<FetchedResultsModel>(context, request);
    // A renamed catalog set changes what the search finds and what the cells show.
    m_fetch->setDisplayedKeyPaths({ QStringLiteral("catalogSet") });

    connect(m_fetch.get(), &FetchedResultsModel::resultsChanged, this, [this] {
        rebuildEntries();
        applyFilter();
        m_table->refreshAll();
    });
    connect(
        m_fetch.get(), &FetchedResultsModel::lastErrorChanged, this, &InventorySpreadsheetViewModel::errorTextChanged);
    connect(&m_settings, &Settings::changed, this, [this](const QString &changedKey) {
        if (changedKey == SettingKeys::inventoryStatusFilter.name)
            applyFilter();
    });
    rebuildEntries();
    applyFilter();
}

InventorySpreadsheetViewModel::~InventorySpreadsheetViewModel() = default;

QString InventorySpreadsheetViewModel::statusFilter() const
{
    return m_settings.value(SettingKeys::inventoryStatusFilter);
}

void InventorySpreadsheetViewModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    applyFilter();
}

void InventorySpreadsheetViewModel::setFilterDateFrom(const std::optional<QDateTime> &date)
{
    if (date == m_from)
        return;
    m_from = date;
    emit filterDatesChanged();
    applyFilter();
}

void InventorySpreadsheetViewModel::setFilterDateTo(const std::optional<QDateTime> &date)
{
    if (date == m_to)
        return;
    m_to = date;
    emit filterDatesChanged();
    applyFilter();
}

const QList<BrickSet *> &InventorySpreadsheetViewModel::rows() const
{
    return m_table->rows();
}

int InventorySpreadsheetViewModel::rowCount() const
{
    return int(m_table->rows().size());
}

QString InventorySpreadsheetViewModel::errorText() const
{
    return m_fetch->errorText();
}

void InventorySpreadsheetViewModel::toggleDateFilter()
{
    m_showDateFilter = !m_showDateFilter;
    emit showDateFilterChanged();
    if (!m_showDateFilter)
        clearDateFilter();
}

void InventorySpreadsheetViewModel::clearDateFilter()
{
    if (!m_from && !m_to)
        return;
    m_from.reset();
    m_to.reset();
    emit filterDatesChanged();
    applyFilter();
}

QString InventorySpreadsheetViewModel::totalsText(const QList<CurrencyTotal> &totals)
{
    QStringList parts;
    for (const CurrencyTotal &total : totals)
        parts.append(Formatters::formatPrice(total.amount, total.currency));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void InventorySpreadsheetViewModel::rebuildEntries()
{
    QList<BrickSet *> copies;
    copies.reserve(m_fetch->objects().size());
    for (ManagedObject *object : m_fetch->objects())
        copies.append(static_cast<BrickSet *>(object));
    m_entries = InventoryRows::orderedEntries(copies);
}

void InventorySpreadsheetViewModel::applyFilter()
{
    const InventoryRows::Filter filter { statusFilter(), m_searchText, m_from, m_to };
    const QList<const InventoryRows::Entry *> passed = InventoryRows::filtered(m_entries, filter);
    QList<BrickSet *> rows;
    rows.reserve(passed.size());
    m_inStock = 0;
    m_disposed = 0;
    for (const InventoryRows::Entry *entry : passed) {
        rows.append(entry->copy);
        ++(entry->isDisposed ? m_disposed : m_inStock);
    }
    m_table->setRows(rows);
    m_totalPaid = InventoryRows::totals(passed, InventoryRows::Amount::paid);
    m_totalSold = InventoryRows::totals(passed, InventoryRows::Amount::sold);
    emit rowsChanged();
}

} // namespace Kestrova
