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
    , m_context(context)
    , m_settings(settings)
    , m_table(new InventorySpreadsheetModel(this))
{
    // Connected before the fetch, so the changes are known when the fetch reports them.
    connect(&context, &Context::objectsDidChange, this, &InventorySpreadsheetViewModel::noteChanges);
    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(key(QStringLiteral("isTrashed")) == false);
    request.setSortDescriptors({ SortDescriptor(QStringLiteral("catalogSet.setNumber")) });
    request.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    m_fetch = std::make_unique<FetchedResultsModel>(context, request);
    // A renamed catalog set changes what the search finds and what the cells show.
    m_fetch->setDisplayedKeyPaths({ QStringLiteral("catalogSet") });

    connect(m_fetch.get(), &FetchedResultsModel::resultsChanged, this, &InventorySpreadsheetViewModel::fetchDidChange);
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

void InventorySpreadsheetViewModel::noteChanges(const ObjectChanges &changes)
{
    const EntityDescription *copyEntity = &BrickSet::entity();
    m_otherChanges = m_otherChanges || changes.invalidated || !changes.inserted.isEmpty() || !changes.deleted.isEmpty();
    for (const ObjectID &id : changes.updated) {
        if (id.entity() == copyEntity)
            m_editedCopies.insert(id);
        else
            m_otherChanges = true;
    }
}

void InventorySpreadsheetViewModel::fetchDidChange()
{
    QList<BrickSet *> edited;
    if (updateEntries(edited)) {
        applyFilter();
        m_table->refreshCopies(edited);
    } else {
        rebuildEntries();
        applyFilter();
        m_table->refreshAll();
    }
    m_editedCopies.clear();
    m_otherChanges = false;
}

// Reads again only the edited copies, when they all stay in the fetch with their set numbers (so the order
// holds) and nothing else changed; false when every entry has to be taken again.
bool InventorySpreadsheetViewModel::updateEntries(QList<BrickSet *> &edited)
{
    if (m_otherChanges || m_fetch->objects().size() != m_entries.size())
        return false;
    std::vector<std::pair<qsizetype, InventoryRows::Entry>> updated;
    for (const ObjectID &id : std::as_const(m_editedCopies)) {
        BrickSet *copy = m_context.existingObject<BrickSet>(id);
        const auto at = copy ? m_entryIndex.constFind(copy) : m_entryIndex.constEnd();
        if (at == m_entryIndex.constEnd() || copy->isTrashed())
            return false;
        InventoryRows::Entry entry = InventoryRows::entryOf(copy);
        if (entry.setNumber != m_entries[*at].setNumber)
            return false;
        updated.emplace_back(*at, std::move(entry));
    }
    for (auto &[at, entry] : updated) {
        edited.append(entry.copy);
        m_entries[at] = std::move(entry);
    }
    return true;
}

void InventorySpreadsheetViewModel::rebuildEntries()
{
    QList<BrickSet *> copies;
    copies.reserve(m_fetch->objects().size());
    for (ManagedObject *object : m_fetch->objects())
        copies.append(static_cast<BrickSet *>(object));
    m_entries = InventoryRows::orderedEntries(copies);
    m_entryIndex.clear();
    m_entryIndex.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_entryIndex.insert(m_entries[i].copy, i);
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
