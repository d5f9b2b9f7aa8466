/*
 * Keeps the spreadsheet's rows in step with the view context and the filter inputs.
 * contextDidChange collects what changed into pending sets and flags, and applyChanges takes them
 * in: it reads the catalog sets and the changed copies one by one, or falls back to reload(),
 * which reads every set and copy again. Every path ends in applyFilter, which narrows the ordered
 * entries by status, search text and date bounds, hands them to the table, and recomputes the
 * counts and per-currency totals. The pending state is shared by collection and application, and
 * each application clears it.
 */
#include "InventorySpreadsheetViewModel.h"

#include "Formatters.h"
#include "Foundation/Settings.h"
#include "InventorySpreadsheetModel.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Store/Context.h"
#include "Store/KeyPath.h"

namespace Kestrova {

namespace {

// Every copy whose isTrashed is false; no sort is set here, because the entries are ordered in
// memory.
FetchRequest copiesRequest()
{
    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(key(QStringLiteral("isTrashed")) == false);
    return request;
}

} // namespace

InventorySpreadsheetViewModel::InventorySpreadsheetViewModel(Context &context, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_settings(settings)
    , m_table(new InventorySpreadsheetModel(this))
{
    connect(&context, &Context::objectsDidChange, this, &InventorySpreadsheetViewModel::contextDidChange);
    connect(&m_settings, &Settings::changed, this, [this](const QString &changedKey) {
        // Only the status filter key refilters; statusFilter() is read again on each applyFilter.
        if (changedKey == SettingKeys::inventoryStatusFilter.name)
            applyFilter();
    });
    // Fills the entries at construction, so the table has rows before any change arrives.
    reload();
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
    // Optional comparison treats two empty bounds as equal, so clearing an empty bound emits
    // nothing.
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

const QList<InventoryRows::Entry *> &InventorySpreadsheetViewModel::rows() const
{
    return m_table->rows();
}

int InventorySpreadsheetViewModel::rowCount() const
{
    return int(m_table->rows().size());
}

QString InventorySpreadsheetViewModel::errorText() const
{
    return m_error ? m_error->description() : QString();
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

// Each total becomes its price text, joined by a middle dot; an empty list gives an empty string.
QString InventorySpreadsheetViewModel::totalsText(const QList<CurrencyTotal> &totals)
{
    QStringList parts;
    for (const CurrencyTotal &total : totals)
        parts.append(Formatters::formatPrice(total.amount, total.currency));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void InventorySpreadsheetViewModel::contextDidChange(const ObjectChanges &changes)
{
    const EntityDescription *copyEntity = &BrickSet::entity();
    const EntityDescription *setEntity = &CatalogSet::entity();
    // An invalidation is sticky in m_reloadAll until the next applyChanges.
    bool concerned = changes.invalidated;
    m_reloadAll = m_reloadAll || changes.invalidated;
    // The lists are walked by address, so the deleted list can be told apart from the other two.
    for (const QList<ObjectID> *ids : { &changes.inserted, &changes.updated, &changes.deleted })
        for (const ObjectID &id : *ids) {
            if (id.entity() == copyEntity) {
                (ids == &changes.deleted ? m_deletedCopies : m_changedCopies).insert(id);
                concerned = true;
            } else if (id.entity() == setEntity) {
                m_setsChanged = true;
                concerned = true;
            }
        }
    // Changes of other entities are ignored.
    if (!concerned)
        return;
    // An edit here shows at once; saves of other contexts (a price refresh stores set after set, an import
    // many copies) are taken in together when the event loop comes back.
    if (!m_context.isMergingSavedChanges()) {
        applyChanges();
        return;
    }
    // Many merged saves in one turn of the event loop share a single queued pass.
    if (m_applyScheduled)
        return;
    m_applyScheduled = true;
    QMetaObject::invokeMethod(this, &InventorySpreadsheetViewModel::applyChanges, Qt::QueuedConnection);
}

void InventorySpreadsheetViewModel::applyChanges()
{
    // Cleared first, so a change after this point schedules a new pass.
    m_applyScheduled = false;
    if (!m_reloadAll && m_changedCopies.isEmpty() && m_deletedCopies.isEmpty() && !m_setsChanged)
        return;
    InventoryEntries::Retired retired; // what leaves stays alive until the table has let go of it
    QList<InventoryRows::Entry *> changed;
    // Rekeys before counting, so copies saved since they were inserted match their permanent IDs.
    rekeySavedCopies();
    // Deleted copies that never were rows cost nothing: 200 changed plus 100 deleted, 60 of them
    // rows, gives 260, above 256, so everything is read again.
    qsizetype oneByOne = m_changedCopies.size();
    for (const ObjectID &id : std::as_const(m_deletedCopies))
        oneByOne += m_entries.contains(id) ? 1 : 0;
    // Short-circuit order matters: sets are read before copies, because put() fails for a copy
    // whose set was not read.
    const bool taken
        = !m_reloadAll && oneByOne <= kMaxCopiesReadOneByOne && readSets(retired) && readCopies(changed, retired);
    // Cleared in every case; a reload reads everything anyway.
    m_changedCopies.clear();
    m_deletedCopies.clear();
    m_setsChanged = false;
    m_reloadAll = false;
    if (!taken) {
        reload();
        return;
    }
    // The rows are set first, so refreshEntries repaints only the changed entries that are rows
    // now.
    applyFilter();
    m_table->refreshEntries(changed);
}

bool InventorySpreadsheetViewModel::readSets(InventoryEntries::Retired &retired)
{
    if (!m_setsChanged)
        return true;
    auto sets = m_context.fetchValues(CatalogSet::fetchRequest(), InventoryRows::setColumns());
    if (!sets)
        return false;
    // changed repaints every row, since any row may show a set's values; linkLost forces a full
    // reload.
    switch (m_entries.reloadSets(std::move(*sets), retired)) {
    case InventoryEntries::SetsRead::unchanged:
        return true;
    case InventoryEntries::SetsRead::changed:
        m_table->refreshAll();
        return true;
    case InventoryEntries::SetsRead::linkLost:
        return false;
    }
    // Any other value also forces a full reload.
    return false;
}

// Deleted copies go; each changed copy is read from its object (unsaved values included, as fetchValues
// reads them): put in its place, or out when it is trashed or deleted.
bool InventorySpreadsheetViewModel::readCopies(
    QList<InventoryRows::Entry *> &changed, InventoryEntries::Retired &retired)
{
    // Deletions go first, so a deleted ID that is also in the changed set is skipped below.
    for (const ObjectID &id : std::as_const(m_deletedCopies))
        m_entries.remove(id, retired);
    for (const ObjectID &id : std::as_const(m_changedCopies)) {
        if (m_deletedCopies.contains(id))
            continue;
        const BrickSet *copy = m_context.existingObject<BrickSet>(id);
        if (!copy)
            return false; // not readable now: everything is read again, and a failure shown
        // A trashed copy leaves the rows; a restored one is not trashed and comes back through
        // put().
        if (copy->isTrashed()) {
            m_entries.remove(copy->objectID(), retired);
            continue;
        }
        InventoryRows::Entry *entry = nullptr;
        // Inserts or replaces the entry and hands back its pointer for repainting.
        if (!m_entries.put(copy->objectID(), InventoryRows::valuesOf(*copy, InventoryRows::copyColumns()), &entry))
            return false; // a catalog set not read yet
        changed.append(entry);
    }
    return true;
}

// A copy inserted here and saved since is listed under its temporary ID: it moves to the permanent one, so
// it stays the same row.
void InventorySpreadsheetViewModel::rekeySavedCopies()
{
    // An object whose ID now differs from the temporary key has been saved; a missing object is
    // left as it is.
    for (const ObjectID &id : m_entries.temporaryIDs()) {
        const ManagedObject *object = m_context.existingObject(id);
        if (object && object->objectID() != id)
            m_entries.rekey(id, object->objectID());
    }
}

void InventorySpreadsheetViewModel::reload()
{
    auto sets = m_context.fetchValues(CatalogSet::fetchRequest(), InventoryRows::setColumns());
    // Copies are fetched only after the sets succeed; otherwise the sets' error is carried along.
    auto copies = sets ? m_context.fetchValues(copiesRequest(), InventoryRows::copyColumns())
                       : KestrovaCore::unexpected(sets.error());
    InventoryEntries::Retired retired;
    if (sets && copies) {
        retired = m_entries.load(std::move(*copies), std::move(*sets));
        setError(std::nullopt);
    } else {
        // A failed read empties the entries, so no stale rows stay beside the error.
        retired = m_entries.load({}, {});
        setError(sets ? copies.error() : sets.error());
    }
    applyFilter();
    m_table->refreshAll();
}

void InventorySpreadsheetViewModel::setError(std::optional<StoreError> error)
{
    // Emits only when presence or description differs: the same failure twice emits nothing.
    const bool changed
        = error.has_value() != m_error.has_value() || (error && error->description() != m_error->description());
    m_error = std::move(error);
    if (changed)
        emit errorTextChanged();
}

void InventorySpreadsheetViewModel::applyFilter()
{
    const InventoryRows::Filter filter { statusFilter(), m_searchText, m_from, m_to };
    const QList<InventoryRows::Entry *> passed
        = InventoryRows::filtered(m_entries.ordered(), filter, m_entries.setCount());
    m_inStock = 0;
    m_disposed = 0;
    for (const InventoryRows::Entry *entry : passed)
        ++(entry->isDisposed ? m_disposed : m_inStock);
    // The table gets its rows before the totals and rowsChanged, so listeners see one consistent
    // state.
    m_table->setRows(passed);
    m_totalPaid = InventoryRows::totals(passed, InventoryRows::Amount::paid);
    m_totalSold = InventoryRows::totals(passed, InventoryRows::Amount::sold);
    emit rowsChanged();
}

} // namespace Kestrova
