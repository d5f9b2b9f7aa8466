/*
 * Drives the parts checklist of one owned copy. It reads the set's inventory lines from the
 * catalog on a worker pool and reads the copy's stored part counts from the view context. Count
 * edits go through the container's pending changes, not straight into the store. load() fills
 * m_items and m_index, then loadEntries() maps each line key to its stored entry. ownedCount()
 * lays pending counts over those entries, so unsaved edits show at once. Filter, sort and group
 * settings are plain properties that filteredItems() applies on demand. Edits are refused once the
 * copy is deleted or its counts cannot be read, and raiseRevision() tells views which line keys
 * changed.
 */
#include "PartsChecklistViewModel.h"

#include "Formatters.h"
#include "Foundation/HandBack.h"
#include "Foundation/Logging.h"
#include "Foundation/Settings.h"
#include "Models/BrickSet.h"
#include "Models/CatalogColor.h"
#include "Models/CatalogPart.h"
#include "Models/CatalogSet.h"
#include "Models/CatalogSetPart.h"
#include "Models/PartInventoryEntry.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/KeyPath.h"
#include "Store/ObjectChanges.h"
#include "Store/PendingChanges.h"

#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <limits>

namespace Kestrova {

namespace {

// The key of a stored entry: its line's part number and colour id; none when a link is missing.
std::optional<QString> entryKey(const PartInventoryEntry &entry)
{
    const CatalogSetPart *line = entry.catalogSetPart();
    if (!line || !line->catalogPart() || !line->catalogColor())
        return std::nullopt;
    // Uses the same key format as the catalog lines, so a stored entry finds its checklist line by
    // key.
    return PartLines::lineKey(line->catalogPart()->partNumber(), line->catalogColor()->colorID());
}

// The first object that matches, or none. A fetch that fails finds none here, but the context keeps its
// failure: the write job then saves nothing (no second row is made) and is tried again.
template <typename T> T *firstOf(Context &context, const Predicate &predicate)
{
    FetchRequest request = T::fetchRequest();
    request.setPredicate(predicate);
    request.setFetchLimit(1);
    const auto found = context.fetch<T>(request);
    return found && !found->isEmpty() ? found->first() : nullptr;
}

// The owned counts of a copy not stored yet: what the checklist shows and what the write stores.
struct PendingCounts
{
    bool resetAll = false; // every stored count of the copy goes first
    QHash<QString, PartLine> lines; // by key, to make an entry that does not exist yet
    QHash<QString, qint32> counts; // by key; 0 deletes the entry
};

// Writes the pending counts into the copy's entries in `context`.
KestrovaCore::Expected<void, QString> writeCounts(
    Context &context, const ObjectID &copyID, const PendingCounts &pending)
{
    // The copy is looked up again by ID in the given context; if it no longer exists, the whole
    // write fails with a message.
    auto *copy = context.existingObject<BrickSet>(copyID);
    if (!copy)
        //% "The copy is no longer in the collection."
        return KestrovaCore::unexpected(qtTrId("detail.inventory.copyGone"));
    QHash<QString, PartInventoryEntry *> entries;
    for (PartInventoryEntry *entry : copy->inventoryEntries()) {
        // With resetAll every existing entry is deleted and none is put in the map, so each count
        // below makes a fresh entry.
        if (pending.resetAll)
            context.deleteObject(entry);
        else if (const auto entryID = entryKey(*entry))
            entries.insert(*entryID, entry);
    }
    for (auto it = pending.counts.begin(); it != pending.counts.end(); ++it) {
        PartInventoryEntry *entry = entries.value(it.key());
        // A count below 1 removes the entry; for example, lowering a count from 1 to 0 deletes the
        // row rather than storing 0.
        if (it.value() < 1) {
            if (entry)
                context.deleteObject(entry);
            continue;
        }
        if (!entry)
            entry = PartsChecklistViewModel::findOrCreateEntry(context, *copy, pending.lines.value(it.key()));
        // Without a catalog set (it went meanwhile) a missing entry cannot be made: logged, the rest is stored.
        if (entry)
            entry->setQuantityOwned(it.value());
    }
    return {};
}

} // namespace

QString PartsChecklistViewModel::rawValue(FilterMode mode)
{
    switch (mode) {
    case FilterMode::all:
        return QStringLiteral("All");
    case FilterMode::incomplete:
        // The incomplete mode is shown as "Missing"; listKey() embeds these texts as well.
        return QStringLiteral("Missing");
    case FilterMode::complete:
        return QStringLiteral("Complete");
    }
    return {};
}

const QList<PartsChecklistViewModel::FilterMode> &PartsChecklistViewModel::allFilterModes()
{
    static const QList<FilterMode> modes { FilterMode::all, FilterMode::incomplete, FilterMode::complete };
    return modes;
}

const QList<PartsChecklistViewModel::SortMode> &PartsChecklistViewModel::allSortModes()
{
    static const QList<SortMode> modes { SortMode::name, SortMode::quantity, SortMode::partNumber,
        SortMode::completion };
    return modes;
}

PartsChecklistViewModel::PartsChecklistViewModel(
    BrickSet &brickSet, Container &container, const ViewModelEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_brickSet(brickSet)
    , m_container(container)
    , m_viewContext(container.viewContext())
    , m_catalog(environment.catalog)
    , m_catalogPool(environment.catalogPool)
    , m_catalogHost(environment.settings.catalogHost())
    , m_partImageBase(RebrickableCatalog::partImageURLPrefix(m_catalogHost))
    , m_pendingKey(pendingKey(brickSet.objectID()))
{
    // PendingChanges signals every key; pendingChanged() ignores all keys but this copy's.
    connect(&container.pendingChanges(), &PendingChanges::changed, this, &PartsChecklistViewModel::pendingChanged);
    // A deletion of the copy elsewhere reaches the view context by its merge; a stored reset deletes entries
    // there: none is held past its deletion.
    connect(&m_viewContext, &Context::objectsDidChange, this, [this](const ObjectChanges &changes) {
        // Invalidation or this copy's deletion triggers the check; once the copy is gone, nothing
        // else here runs for the change.
        if (!m_copyGone && (changes.invalidated || changes.deleted.contains(m_brickSet.objectID())) && checkCopyGone())
            return;
        // Counts that could not be read are read again at each change.
        if (!m_readError.isEmpty()
            || (!m_entriesByKey.isEmpty() && (!changes.deleted.isEmpty() || changes.invalidated)))
            loadEntries();
    });
    m_readRetryTimer.setSingleShot(true);
    m_readRetryTimer.setInterval(readRetryMs);
    // Re-reads only while an error is shown and the copy still exists; loadEntries() starts the
    // timer again after each failed read.
    connect(&m_readRetryTimer, &QTimer::timeout, this, [this] {
        if (!m_readError.isEmpty() && !m_copyGone)
            loadEntries();
    });
    // A save that failed before this view model was made is shown at once.
    m_saveError = savedStateError();
}

QString PartsChecklistViewModel::pendingKey(const ObjectID &copyID)
{
    // The key is built from the copy's URI, so each copy has its own pending slot;
    // pendingKindPrefix() builds the same key with an empty ID.
    return PendingChanges::key(QStringLiteral("counts"), copyID.uriRepresentation().toString());
}

QString PartsChecklistViewModel::pendingKindPrefix()
{
    return PendingChanges::key(QStringLiteral("counts"), QString());
}

QString PartsChecklistViewModel::savedStateError() const
{
    return m_container.pendingChanges().errorText(m_pendingKey);
}

bool PartsChecklistViewModel::hasUnsavedCounts() const
{
    return m_container.pendingChanges().isPending(m_pendingKey);
}

bool PartsChecklistViewModel::isUnsaved(const ChecklistItem &item) const
{
    const auto *pending = m_container.pendingChanges().payload<PendingCounts>(m_pendingKey);
    // resetAll marks every line as unsaved, not only the lines that have a pending count.
    return pending && (pending->resetAll || pending->counts.contains(item.id));
}

void PartsChecklistViewModel::pendingChanged(const QString &key)
{
    if (key != m_pendingKey)
        return;
    // Stored: the view context now holds the counts (entries made elsewhere are fetched again).
    if (!hasUnsavedCounts())
        loadEntries();
    const QString error = savedStateError();
    if (error != m_saveError) {
        m_saveError = error;
        emit saveErrorChanged();
    }
    // Emitted on every change of this key, even when the error text is unchanged.
    emit unsavedChanged();
}

PartsChecklistViewModel::~PartsChecklistViewModel()
{
    // A pool task that has not started yet sees the cancellation and skips the catalog read.
    m_catalogRead.cancel();
}

bool PartsChecklistViewModel::checkCopyGone()
{
    if (m_copyGone)
        return true;
    // When the copy is deleted, the state is cleared in order: timer stopped, error and entries
    // cleared, then copyGoneChanged and a revision for every line.
    if (!m_brickSet.isDeleted())
        return false;
    m_copyGone = true;
    m_readRetryTimer.stop();
    setReadError(QString()); // nothing is left to read
    setEntries({});
    emit copyGoneChanged();
    raiseRevision({});
    return true;
}

QString PartsChecklistViewModel::title() const
{
    return Formatters::copyDisplayName(&m_brickSet);
}

// The lines a load read from the catalog, with their index.
struct PartsChecklistViewModel::CatalogLines
{
    std::vector<ChecklistItem> items;
    PartLines::LineIndex index;
};

void PartsChecklistViewModel::load()
{
    // A load still in flight is cancelled first, so only one catalog read is pending at a time.
    m_catalogRead.cancel();
    setLoading(true);
    if (checkCopyGone()) {
        setLoading(false);
        return;
    }
    const std::shared_ptr<RebrickableCatalog> catalog = m_catalog ? m_catalog() : nullptr;
    const CatalogSet *set = m_brickSet.catalogSet();
    // With no catalog or no catalog set, loading ends and the current items are left untouched.
    if (!catalog || !set) {
        setLoading(false);
        return;
    }
    // The catalog is read on the catalog pool: a large inventory's lines and their look-ups never hold the GUI
    // thread. A read that waits for a thread when the view model loads again or goes never runs.
    auto promise = std::make_shared<QPromise<std::shared_ptr<CatalogLines>>>();
    m_catalogRead = promise->future();
    promise->start();
    // The task captures only values (the catalog pointer, set number and host) and never touches
    // this object from the pool thread.
    m_catalogPool.start([promise, catalog, setNumber = set->setNumber(), host = m_catalogHost] {
        try {
            // Checked once, before the read: a cancellation during the read lets it finish, and
            // the load counter below drops its answer.
            if (!promise->isCanceled()) {
                auto rows = catalog->fetchInventoryLines(setNumber, host);
                // Spare lines are removed before the lines are built, so the checklist counts only
                // the lines the set needs.
                std::erase_if(rows, [](const auto &row) { return row.line.isSpare; });
                auto lines = std::make_shared<CatalogLines>();
                lines->items = PartLines::build(rows);
                lines->index = PartLines::indexLines(lines->items);
                promise->addResult(std::move(lines));
            }
        } catch (...) {
            // Any exception becomes the future's failure and reaches the failure callback below.
            promise->setException(std::current_exception());
        }
        // finish() runs on every path, cancellation included, so the future always completes.
        promise->finish();
    });
    // Each load gets a number; for example, two calls give 1 and then 2, and an answer for load 1
    // that arrives afterwards is ignored.
    const quint64 load = ++m_loads;
    handBack(
        m_catalogRead, this,
        [this, load](const std::shared_ptr<CatalogLines> &lines) {
            // Only the answer of the last load counts.
            if (load != m_loads)
                return;
            m_items = std::move(lines->items);
            m_index = std::move(lines->index);
            emit itemsChanged();
            // Entries are read after the items so the counts line up with the new lines; loading
            // ends only after both.
            loadEntries();
            setLoading(false);
        },
        [this, load](const QString &reason) {
            if (load != m_loads)
                return;
            qCWarning(Logger::persistence()).noquote() << "Could not read the parts of a set:" << reason;
            // A failed read keeps the items of the earlier load.
            setLoading(false);
        });
}

void PartsChecklistViewModel::loadEntries()
{
    auto entries = readEntries();
    if (!entries) {
        qCWarning(Logger::persistence()).noquote()
            << "Could not read the part counts of a copy:" << entries.error().description()
            << entries.error().userInfoText();
        // The counts read before stay (but for entries deleted since): none is taken for 0, none changes.
        QHash<QString, PartInventoryEntry *> held = m_entriesByKey;
        // Example: entries A and B were held and B has been deleted since; the map keeps A with
        // its last count and drops B.
        held.removeIf([](QHash<QString, PartInventoryEntry *>::iterator entry) { return entry.value()->isDeleted(); });
        setEntries(std::move(held));
        //% "The part counts of this copy cannot be read, so they cannot be changed until they can (they are read again
        // every few seconds): %1"
        setReadError(qtTrId("detail.parts.readFailed.%@").arg(entries.error().userText()));
        // The timer is single-shot and is started again on each failure, so reads repeat every
        // readRetryMs until one succeeds.
        m_readRetryTimer.start();
        return;
    }
    m_readRetryTimer.stop();
    m_countsRead = true;
    setEntries(std::move(*entries));
    setReadError(QString());
}

KestrovaCore::Expected<QHash<QString, PartInventoryEntry *>, StoreError> PartsChecklistViewModel::readEntries()
{
    m_viewContext.takeReadFailure(); // an earlier read's failure is not this one's
    FetchRequest request = PartInventoryEntry::fetchRequest();
    // Reads only this copy's entries, with their line relation prefetched.
    request.setPredicate(key(QStringLiteral("brickSet")) == &m_brickSet);
    request.setRelationshipsToPrefetch({ QStringLiteral("catalogSetPart") });
    const auto fetched = m_viewContext.fetch<PartInventoryEntry>(request);
    if (!fetched)
        return KestrovaCore::unexpected(fetched.error());
    // Every value a key and a count are made of is read up front: a value whose read fails reads as empty.
    if (auto loaded = m_viewContext.loadValues(*fetched); !loaded)
        return KestrovaCore::unexpected(loaded.error());
    // Values are loaded level by level (entries, their lines, then the lines' parts and colours),
    // so entryKey() below reads loaded values.
    QList<ManagedObject *> lines;
    for (PartInventoryEntry *entry : *fetched)
        if (CatalogSetPart *line = entry->catalogSetPart())
            lines.append(line);
    if (auto loaded = m_viewContext.loadValues(lines); !loaded)
        return KestrovaCore::unexpected(loaded.error());
    QList<ManagedObject *> partsAndColors;
    for (ManagedObject *object : std::as_const(lines)) {
        const auto *line = static_cast<CatalogSetPart *>(object);
        if (CatalogPart *part = line->catalogPart())
            partsAndColors.append(part);
        if (CatalogColor *color = line->catalogColor())
            partsAndColors.append(color);
    }
    if (auto loaded = m_viewContext.loadValues(partsAndColors); !loaded)
        return KestrovaCore::unexpected(loaded.error());
    QHash<QString, PartInventoryEntry *> entries;
    for (PartInventoryEntry *entry : *fetched) {
        if (const auto entryID = entryKey(*entry))
            entries.insert(*entryID, entry);
    }
    // A failed value read is recorded in the context and not returned, so it is taken here after
    // all reads; the whole read then fails and no keys built from empty values are returned.
    if (auto failure = m_viewContext.takeReadFailure())
        return KestrovaCore::unexpected(*failure);
    return entries;
}

void PartsChecklistViewModel::setReadError(const QString &error)
{
    if (error == m_readError)
        return;
    m_readError = error;
    emit readErrorChanged();
}

bool PartsChecklistViewModel::refusesCounts()
{
    // Edits stop when the copy is gone or the last read failed; checkCopyGone() may also clear the
    // state as it checks.
    return checkCopyGone() || !m_readError.isEmpty();
}

void PartsChecklistViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void PartsChecklistViewModel::setEntries(QHash<QString, PartInventoryEntry *> entries)
{
    // Compares the pointer maps, so a re-read that returns the same entries emits nothing.
    if (entries == m_entriesByKey)
        return;
    m_entriesByKey = std::move(entries);
    emit entriesByKeyChanged();
}

void PartsChecklistViewModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void PartsChecklistViewModel::setSortBy(SortMode mode)
{
    if (mode == m_sortBy)
        return;
    m_sortBy = mode;
    emit sortByChanged();
}

void PartsChecklistViewModel::setGroupBy(GroupMode mode)
{
    if (mode == m_groupBy)
        return;
    m_groupBy = mode;
    emit groupByChanged();
}

void PartsChecklistViewModel::setFilterMode(FilterMode mode)
{
    if (mode == m_filterMode)
        return;
    m_filterMode = mode;
    emit filterModeChanged();
}

void PartsChecklistViewModel::setSelectedColors(const QSet<qint64> &colors)
{
    if (colors == m_selectedColors)
        return;
    m_selectedColors = colors;
    emit selectedColorsChanged();
}

void PartsChecklistViewModel::setSelectedCategories(const QSet<QString> &categories)
{
    if (categories == m_selectedCategories)
        return;
    m_selectedCategories = categories;
    emit selectedCategoriesChanged();
}

qint32 PartsChecklistViewModel::ownedCount(const QString &key) const
{
    if (m_copyGone)
        return 0;
    // Pending counts win over stored entries; for example, stored 2 with pending 3 gives 3, and
    // after resetAll a line without its own pending count reads 0, not its stored value.
    if (const auto *pending = m_container.pendingChanges().payload<PendingCounts>(m_pendingKey)) {
        if (const auto count = pending->counts.find(key); count != pending->counts.end())
            return *count;
        if (pending->resetAll)
            return 0;
    }
    const PartInventoryEntry *entry = m_entriesByKey.value(key);
    // No entry means a count of 0.
    return entry ? entry->quantityOwned() : 0;
}

qint32 PartsChecklistViewModel::ownedCount(const ChecklistItem &item) const
{
    return ownedCount(item.id);
}

QString PartsChecklistViewModel::countText(const ChecklistItem &item) const
{
    if (!hasCount(item))
        return PartLines::quantityText(item.quantity);
    //% "%1 of %2"
    const QString count = qtTrId("detail.parts.ownedOfRequired.%d.%d").arg(ownedCount(item)).arg(item.quantity);
    // The unsaved note is added only when saving has failed; a count that is merely queued shows
    // without it.
    if (!isUnsaved(item) || m_saveError.isEmpty())
        return count;
    //% "%1 (unsaved)"
    return qtTrId("detail.parts.ownedUnsaved").arg(count);
}

bool PartsChecklistViewModel::isComplete(const ChecklistItem &item) const
{
    if (m_copyGone)
        return false; // nothing is counted for a copy that is gone
    // A line that needs fewer than 1 counts as complete.
    return item.quantity < 1 || ownedCount(item) >= item.quantity;
}

int PartsChecklistViewModel::totalRequired() const
{
    qint64 total = 0;
    for (const ChecklistItem &item : m_items)
        total += item.quantity;
    // Summed in 64 bits, then clamped to the int range.
    return int(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
}

int PartsChecklistViewModel::totalOwned() const
{
    qint64 total = 0;
    // Stored keys and pending keys are joined, so a pending count for a line without an entry is
    // counted; ownedCount() gives each key's current value, and after resetAll the stored keys
    // read 0.
    QSet<QString> keys(m_entriesByKey.keyBegin(), m_entriesByKey.keyEnd());
    if (const auto *pending = m_container.pendingChanges().payload<PendingCounts>(m_pendingKey))
        for (auto it = pending->counts.keyBegin(); it != pending->counts.keyEnd(); ++it)
            keys.insert(*it);
    for (const QString &key : std::as_const(keys))
        total += ownedCount(key);
    return int(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
}

int PartsChecklistViewModel::completedCount() const
{
    return int(
        std::count_if(m_items.begin(), m_items.end(), [this](const ChecklistItem &item) { return isComplete(item); }));
}

int PartsChecklistViewModel::completionPercent(qint64 owned, qint64 required)
{
    if (required < 1)
        return 0;
    // Owned is clamped to [0, required] first, so the result stays within 0 to 100 and rounds
    // down; for example, 7 of 9 gives 77.
    return int(std::clamp<qint64>(owned, 0, required) * 100 / required);
}

bool PartsChecklistViewModel::passesFilters(qsizetype index, const QString &foldedQuery) const
{
    const ChecklistItem &item = m_items[size_t(index)];
    // Keeps lines whose completion matches the mode: incomplete keeps lines where isComplete() is
    // false, complete keeps lines where it is true.
    if (m_filterMode != FilterMode::all && isComplete(item) != (m_filterMode == FilterMode::complete))
        return false;
    if (!m_selectedColors.isEmpty() && !m_selectedColors.contains(item.colorID))
        return false;
    if (!m_selectedCategories.isEmpty() && !m_selectedCategories.contains(item.category))
        return false;
    // Text search comes last and reads the index's folded fields by the item's position.
    return PartLines::matches(m_index, size_t(index), foldedQuery);
}

QList<const PartsChecklistViewModel::ChecklistItem *> PartsChecklistViewModel::filteredItems() const
{
    // The query is folded once per call, the same way the index folded the fields.
    const QString query = PartLines::searchFolded(m_searchText);
    QList<const ChecklistItem *> shown;
    shown.reserve(qsizetype(m_items.size()));
    for (qsizetype i = 0; i < qsizetype(m_items.size()); ++i) {
        if (passesFilters(i, query))
            shown.append(&m_items[size_t(i)]);
    }
    sortItems(shown);
    return shown;
}

void PartsChecklistViewModel::sortItems(QList<const ChecklistItem *> &items) const
{
    PartLines::sort(items, m_sortBy, m_items, m_index, [this](const ChecklistItem &item) {
        // A line that needs nothing gets ratio 0 and ties with lines that have nothing owned.
        return item.quantity < 1 ? 0.0 : double(ownedCount(item)) / double(item.quantity);
    });
}

QList<PartsChecklistViewModel::ColorInfo> PartsChecklistViewModel::colorsOf(const QSet<QString> &categories) const
{
    QList<ColorInfo> colors;
    QSet<qint64> seen;
    for (const ChecklistItem &item : m_items) {
        // An empty category set means no restriction; each colour appears once, with the name and
        // hex of its first line.
        if (!categories.isEmpty() && !categories.contains(item.category))
            continue;
        if (seen.contains(item.colorID))
            continue;
        seen.insert(item.colorID);
        colors.append({ item.colorID, item.colorName, item.colorHex });
    }
    // Colours are sorted stably by name in code-point order, so colours that share a name keep the
    // order they were first met.
    std::stable_sort(colors.begin(), colors.end(),
        [](const ColorInfo &a, const ColorInfo &b) { return QString::compare(a.name, b.name) < 0; });
    return colors;
}

QStringList PartsChecklistViewModel::categoriesOf(const QSet<qint64> &colors) const
{
    QStringList categories;
    QSet<QString> seen;
    for (const ChecklistItem &item : m_items) {
        if (!colors.isEmpty() && !colors.contains(item.colorID))
            continue;
        if (seen.contains(item.category))
            continue;
        seen.insert(item.category);
        categories.append(item.category);
    }
    // Categories are already unique, so a plain sort is enough.
    std::sort(categories.begin(), categories.end(),
        [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    return categories;
}

QList<PartsChecklistViewModel::ColorInfo> PartsChecklistViewModel::availableColors() const
{
    return colorsOf(m_selectedCategories);
}

QStringList PartsChecklistViewModel::availableCategories() const
{
    return categoriesOf(m_selectedColors);
}

QString PartsChecklistViewModel::listKey() const
{
    // Example: colours {5, 1}, categories {Plates, Bricks}, filter incomplete and search "red"
    // give list-[1, 5]-["Bricks", "Plates"]-Missing-red.
    QList<qint64> colors(m_selectedColors.begin(), m_selectedColors.end());
    std::sort(colors.begin(), colors.end());
    QStringList colorTexts;
    for (qint64 color : colors)
        colorTexts.append(QString::number(color));
    QStringList categories(m_selectedCategories.begin(), m_selectedCategories.end());
    std::sort(categories.begin(), categories.end(),
        [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    QStringList quoted;
    for (QString name : categories) {
        // Backslashes and quotes are escaped before quoting, so a category name cannot break the
        // bracketed list, and sorting makes equal selections give equal keys.
        name.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        name.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    }
    return QStringLiteral("list-[%1]-[%2]-%3-")
               .arg(colorTexts.join(QStringLiteral(", ")), quoted.join(QStringLiteral(", ")), rawValue(m_filterMode))
        + m_searchText;
}

void PartsChecklistViewModel::toggleColor(qint64 colorID)
{
    QSet<qint64> colors = m_selectedColors;
    // remove() returns false when the colour is absent, so this one call both turns a colour off
    // and finds the case where it must be added.
    if (!colors.remove(colorID))
        colors.insert(colorID);
    setSelectedColors(colors);
    // Selected categories that the new colour choice no longer offers are dropped from the
    // selection.
    if (!m_selectedCategories.isEmpty()) {
        const QStringList offered = categoriesOf(m_selectedColors);
        QSet<QString> kept;
        for (const QString &category : m_selectedCategories)
            if (offered.contains(category))
                kept.insert(category);
        setSelectedCategories(kept);
    }
}

void PartsChecklistViewModel::toggleCategory(const QString &category)
{
    QSet<QString> categories = m_selectedCategories;
    if (!categories.remove(category))
        categories.insert(category);
    setSelectedCategories(categories);
    if (!m_selectedColors.isEmpty()) {
        QSet<qint64> offered;
        for (const ColorInfo &color : colorsOf(m_selectedCategories))
            offered.insert(color.colorID);
        // Keeps only the colours that the new category choice still offers.
        setSelectedColors(m_selectedColors & offered);
    }
}

void PartsChecklistViewModel::clearFilters()
{
    setSelectedColors({});
    setSelectedCategories({});
}

void PartsChecklistViewModel::increment(const ChecklistItem &item)
{
    if (refusesCounts())
        return;
    const qint32 current = ownedCount(item);
    // Stops at the required quantity, so an increment never goes past it.
    if (current >= item.quantity)
        return;
    // Only the changed line is repainted.
    if (setCounts({ { &item, current + 1 } }, false))
        raiseRevision({ item.id });
}

void PartsChecklistViewModel::decrement(const ChecklistItem &item)
{
    if (refusesCounts())
        return;
    const qint32 current = ownedCount(item);
    // Stops at 0.
    if (current < 1)
        return;
    if (setCounts({ { &item, current - 1 } }, false))
        raiseRevision({ item.id });
}

void PartsChecklistViewModel::markAllComplete()
{
    if (refusesCounts())
        return;
    QList<std::pair<const ChecklistItem *, qint32>> counts;
    for (const ChecklistItem &item : m_items)
        counts.append({ &item, item.quantity });
    // Every line is set to its required quantity, so the revision carries no keys, which means
    // every line.
    setCounts(counts, false);
    raiseRevision({});
}

void PartsChecklistViewModel::resetAll()
{
    if (refusesCounts())
        return;
    // An empty list with resetAll queues a reset that drops every earlier pending count.
    setCounts({}, true);
    raiseRevision({});
}

bool PartsChecklistViewModel::setCounts(const QList<std::pair<const ChecklistItem *, qint32>> &counts, bool resetAll)
{
    PendingChanges &changes = m_container.pendingChanges();
    PendingCounts pending;
    // Without resetAll this change merges into the earlier pending counts; with resetAll they are
    // dropped.
    if (const auto *earlier = changes.payload<PendingCounts>(m_pendingKey); earlier && !resetAll)
        pending = *earlier;
    // Once set, resetAll stays set in the merged payload for later edits.
    pending.resetAll = pending.resetAll || resetAll;
    bool changed = resetAll;
    const bool canCreate = m_brickSet.catalogSet() != nullptr;
    for (const auto &[item, count] : counts) {
        // Without a catalog set only the lines that have an entry can change.
        if (!canCreate && !m_entriesByKey.contains(item->id) && !pending.counts.contains(item->id)) {
            qCCritical(Logger::persistence()).noquote() << noCatalogSetMessage;
            continue;
        }
        changed = true;
        pending.lines.insert(item->id, *item);
        pending.counts.insert(item->id, count);
    }
    // The write captures the copy ID and its own copy of the pending counts, and nothing of this
    // object.
    auto write
        = [copyID = m_brickSet.objectID(), pending](Context &context) { return writeCounts(context, copyID, pending); };
    if (!changed)
        return false;
    // The pending counts go along as the payload, and ownedCount(), isUnsaved() and totalOwned()
    // read them back under this key.
    changes.submit(m_pendingKey, QStringLiteral("the part counts of a copy"), std::move(write),
        PendingChanges::Retry::untilStored, pending);
    return true;
}

PartInventoryEntry *PartsChecklistViewModel::findOrCreateEntry(
    Context &context, BrickSet &copy, const ChecklistItem &item)
{
    CatalogSet *set = copy.catalogSet();
    if (!set) {
        qCCritical(Logger::persistence()).noquote() << noCatalogSetMessage;
        return nullptr;
    }
    // The part and colour are looked up or inserted first, so the line look-up can match on them.
    CatalogPart *part = findOrCreatePart(context, item.partNum, item.partName);
    CatalogColor *color = findOrCreateColor(context, item.colorID, item.colorName, item.colorHex);
    // An existing inventory line for this set, part and colour is reused; otherwise one is made
    // with the item's required quantity and marked as not spare.
    auto *line = firstOf<CatalogSetPart>(context,
        key(QStringLiteral("catalogSet")) == set && key(QStringLiteral("catalogPart")) == part
            && key(QStringLiteral("catalogColor")) == color);
    if (!line) {
        line = context.insert<CatalogSetPart>();
        line->setCatalogSet(set);
        line->setCatalogPart(part);
        line->setCatalogColor(color);
        line->setQuantity(item.quantity);
        line->setIsSpare(false);
    }
    // A new entry starts at 0; writeCounts() sets its count afterwards.
    auto *entry = context.insert<PartInventoryEntry>();
    entry->setQuantityOwned(0);
    entry->setBrickSet(&copy);
    entry->setCatalogSetPart(line);
    return entry;
}

CatalogPart *PartsChecklistViewModel::findOrCreatePart(
    Context &context, const QString &partNum, const QString &partName)
{
    if (auto *part = firstOf<CatalogPart>(context, key(QStringLiteral("partNumber")) == partNum))
        return part;
    auto *part = context.insert<CatalogPart>();
    part->setPartNumber(partNum);
    part->setName(partName);
    return part;
}

CatalogColor *PartsChecklistViewModel::findOrCreateColor(
    Context &context, qint64 colorID, const QString &name, const QString &hexCode)
{
    // The store keeps colour ids as 32-bit numbers; an id beyond that range is clamped to it.
    const auto storedID
        = qint32(std::clamp<qint64>(colorID, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    // The look-up uses the clamped id, so an out-of-range id finds a colour already stored under
    // the clamped value.
    if (auto *color = firstOf<CatalogColor>(context, key(QStringLiteral("colorID")) == qint64(storedID)))
        return color;
    auto *color = context.insert<CatalogColor>();
    color->setColorID(storedID);
    color->setName(name);
    color->setHexCode(hexCode);
    return color;
}

void PartsChecklistViewModel::raiseRevision(const QStringList &keys)
{
    // The revision rises on every change; ownedCountsChanged carries the changed keys, and an
    // empty list means every line.
    ++m_revision;
    emit revisionChanged();
    emit ownedCountsChanged(keys);
}

QString PartsChecklistViewModel::imageURL(const ChecklistItem &item) const
{
    return PartLines::imageURL(item, m_partImageBase);
}

} // namespace Kestrova
