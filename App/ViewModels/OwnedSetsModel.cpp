#include "OwnedSetsModel.h"

#include "Formatters.h"
#include "Models/BrickSet.h"
#include "Models/CachedPriceGuide.h"
#include "Models/CatalogSet.h"
#include "Store/AttributeTraits.h"
#include "Store/Context.h"
#include "Store/KeyPath.h"
#include "Store/ObjectChanges.h"
#include "Store/RowListDiff.h"

#include <KestrovaCore/SetNumberNormalizer.h>

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <unordered_set>
#include <utility>

namespace Kestrova {

namespace {

using SortColumn = SetListViewModel::SortColumn;

const SetTableColumn kColumns[] = {
    { std::nullopt, nullptr }, // thumbnail
    { SortColumn::setNumber, "catalogSet.setNumber" },
    { SortColumn::name, "catalogSet.name" },
    { std::nullopt, nullptr }, // theme
    { SortColumn::year, "catalogSet.year" },
    { SortColumn::pieces, "catalogSet.pieceCount" },
    { SortColumn::condition, "overallCondition" },
    { std::nullopt, nullptr }, // value
    { SortColumn::dateAdded, "dateAdded" },
};
static_assert(std::size(kColumns) == OwnedSetsModel::columnCountValue);

// The columns read of every selected copy and of every catalog set: what groups the copies into rows (the
// sort adds the columns it orders by).
enum CopyColumn { copyCatalogSet };
enum SetColumn { setNumberValue };

QStringList copyColumns()
{
    return { QStringLiteral("catalogSet") };
}

QStringList setColumns()
{
    return { QStringLiteral("setNumber") };
}

const StoredValue &noValue()
{
    static const StoredValue none;
    return none;
}

std::optional<QString> textOf(const StoredValue &value)
{
    return FromStored<std::optional<QString>>::get(value);
}

// The index of a column in the list, added when missing.
int indexAdding(QStringList &columns, const QString &name)
{
    const qsizetype at = columns.indexOf(name);
    if (at >= 0)
        return int(at);
    columns.append(name);
    return int(columns.size() - 1);
}

// The market value: the average price of the set's used-condition guide, in that guide's currency.
QString marketValueText(const CatalogSet *set)
{
    const CachedPriceGuide *guide = set ? set->usedPriceGuide() : nullptr;
    if (!guide)
        return Formatters::formatPrice(std::nullopt);
    return Formatters::formatPrice(guide->avgPrice(), guide->currency());
}

QString displayNumber(const QString &setNumber)
{
    return QString::fromStdString(KestrovaCore::SetNumberNormalizer::displayNumber(setNumber.toStdString()));
}

} // namespace

OwnedSetsModel::OwnedSetsModel(Context &context, SetListViewModel &viewModel, QObject *parent)
    : SetTableModel(kColumns, parent)
    , m_context(context)
    , m_viewModel(viewModel)
    , m_request(BrickSet::fetchRequest())
{
    connect(&m_context, &Context::objectsDidChange, this, &OwnedSetsModel::contextDidChange);
    connect(&m_viewModel, &SetListViewModel::sidebarItemChanged, this, &OwnedSetsModel::applyFetch);
    connect(&m_viewModel, &SetListViewModel::searchTextChanged, this, [this] {
        if (!m_viewModel.isCatalogMode())
            applyFetch();
    });
    connect(&m_viewModel, &SetListViewModel::collectionSortColumnChanged, this, &OwnedSetsModel::applySort);
    connect(&m_viewModel, &SetListViewModel::collectionSortAscendingChanged, this, &OwnedSetsModel::applySort);
    applyFetch();
}

OwnedSetsModel::~OwnedSetsModel() = default;

OwnedSetsModel::Scope OwnedSetsModel::currentScope() const
{
    Scope scope { m_viewModel.sidebarItem().value_or(SidebarItem(SidebarItem::Kind::allSets)), m_viewModel.searchText(),
        {} };
    for (const SortDescriptor &descriptor : m_viewModel.sortDescriptors())
        scope.order.append({ descriptor.keyPath(), descriptor.isAscending() });
    return scope;
}

// A request for the scope already read (no sidebar item and then All Sets, at the start) reads nothing again,
// unless the list depends on the time of its request.
void OwnedSetsModel::applyFetch()
{
    const Scope scope = currentScope();
    const SidebarItem::Kind kind = scope.item.kind();
    const bool timed = kind == SidebarItem::Kind::recentlyAdded || kind == SidebarItem::Kind::retired
        || kind == SidebarItem::Kind::outdatedPricing;
    if (m_scope == scope && !timed)
        return;
    m_scope = scope;
    m_request = m_viewModel.fetchRequest(m_viewModel.sidebarItem());
    m_copyColumns = copyColumns();
    m_setColumns = setColumns();
    m_sortKeys.clear();
    const QString throughSet = QStringLiteral("catalogSet.");
    for (const SortDescriptor &descriptor : m_request.sortDescriptors()) {
        SortKey key;
        key.ascending = descriptor.isAscending();
        QString path = descriptor.keyPath();
        key.onSet = path.startsWith(throughSet);
        if (key.onSet)
            path = path.mid(throughSet.size());
        Q_ASSERT(!path.contains(QLatin1Char('.')));
        key.column = indexAdding(key.onSet ? m_setColumns : m_copyColumns, path);
        m_sortKeys.push_back(key);
    }
    reload();
}

void OwnedSetsModel::applySort()
{
    if (m_viewModel.isCatalogMode())
        return;
    m_viewModel.setCollectionSortOrder(m_viewModel.makeCollectionSortOrder());
    applyFetch();
}

void OwnedSetsModel::contextDidChange(const ObjectChanges &changes)
{
    const EntityDescription *read[] = { &BrickSet::entity(), &CatalogSet::entity(), &CachedPriceGuide::entity() };
    auto concerns = [&read](const QList<ObjectID> &ids) {
        return std::any_of(ids.begin(), ids.end(), [&read](const ObjectID &id) {
            return std::find(std::begin(read), std::end(read), id.entity()) != std::end(read);
        });
    };
    if (!changes.invalidated && !concerns(changes.inserted) && !concerns(changes.updated) && !concerns(changes.deleted))
        return;
    if (!m_reloadScheduled && followCopies(changes))
        return;
    // An edit here shows at once; saves of other contexts (a price refresh stores set after set) are read
    // together when the event loop comes back.
    if (m_context.isMergingSavedChanges())
        scheduleReload();
    else
        reload();
}

void OwnedSetsModel::scheduleReload()
{
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_reloadScheduled)
                return;
            reload();
        },
        Qt::QueuedConnection);
}

// A few copies inserted, edited or deleted (and price guides, which only repaint): the rows of the catalog
// sets those copies belonged to or belong to now are placed again from a read of those sets' copies alone,
// so an edit costs the same whatever the collection's size. A change of a copy that no row shows (a second
// copy, one in the trash) also repaints every row's copy count, since its former set is not known. False
// when the change needs the whole list read again: a catalog set inserted, edited or deleted, a copy
// without a set or not yet saved, two sets sharing a number, or many copies at once.
bool OwnedSetsModel::followCopies(const ObjectChanges &changes)
{
    constexpr qsizetype kMostCopies = 64;
    if (changes.invalidated || m_sharedNumbers || !m_scope
        || changes.inserted.size() + changes.updated.size() + changes.deleted.size() > kMostCopies)
        return false;
    std::vector<qint64> sets;
    bool guides = false;
    // A copy that represents no row was, or is, one of the copies a tile counts: the set it belonged to is
    // not known here (a deleted copy cannot be read), so every row's count is drawn again.
    bool counts = false;
    auto note = [&](const ObjectID &id) {
        if (id.entity() == &CachedPriceGuide::entity()) {
            guides = true;
            return true;
        }
        if (id.entity() == &CatalogSet::entity() || (id.entity() == &BrickSet::entity() && id.isTemporary()))
            return false;
        if (id.entity() != &BrickSet::entity())
            return true; // nothing the list reads
        if (const auto row = m_copies.find(id); row != m_copies.end()) {
            const std::optional<qint64> set = setKeyOf(row->second);
            if (!set)
                return false;
            sets.push_back(*set);
        } else {
            counts = true;
        }
        if (const BrickSet *copy = m_context.existingObject<BrickSet>(id)) {
            const CatalogSet *set = copy->catalogSet();
            if (!set || set->objectID().isTemporary())
                return false;
            sets.push_back(set->objectID().key());
        }
        return true;
    };
    for (const QList<ObjectID> *ids : { &changes.inserted, &changes.updated, &changes.deleted })
        for (const ObjectID &id : *ids)
            if (!note(id))
                return false;
    std::sort(sets.begin(), sets.end());
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());

    // The first copy of each set in the list's order, read with the list's own request narrowed to the set.
    struct Placed
    {
        const std::vector<StoredValue> *set;
        std::optional<Context::ValueRow> first;
    };
    std::vector<Placed> placed;
    for (const qint64 key : sets) {
        const auto index = m_setIndex.find(key);
        if (index == m_setIndex.end())
            return false;
        auto members = m_context.fetchValues(
            requestForSet(ObjectID(&CatalogSet::entity(), key, m_context.storeIdentifier())), m_copyColumns);
        if (!members)
            return false; // the whole read reports it
        Placed entry { &m_sets[size_t(index->second)], std::nullopt };
        for (Context::ValueRow &member : *members)
            if (!entry.first
                || orderedBefore(member.id, member.values, entry.set, entry.first->id, entry.first->values, entry.set))
                entry.first = std::move(member);
        placed.push_back(std::move(entry));
    }

    // The sets' rows leave, then their first copies come back in order; a row whose copy stays first keeps
    // its entry.
    QList<CopyRow *> rows = m_rows;
    std::vector<ObjectID> left;
    for (const Placed &entry : placed) {
        const auto at
            = std::find_if(rows.begin(), rows.end(), [&](const CopyRow *row) { return row->set == entry.set; });
        if (at == rows.end())
            continue;
        left.push_back((*at)->id);
        rows.erase(at);
    }
    QSet<QString> numbers = m_viewModel.ownedSetNumbers();
    std::vector<CopyRow *> shown;
    for (Placed &entry : placed) {
        const QString number = textOf((*entry.set)[setNumberValue]).value_or(QString());
        if (!entry.first) {
            numbers.remove(number);
            continue;
        }
        CopyRow &row = m_copies[entry.first->id];
        row.id = entry.first->id;
        row.values = std::move(entry.first->values);
        row.set = entry.set;
        rows.insert(std::lower_bound(rows.begin(), rows.end(), &row,
                        [this](const CopyRow *a, const CopyRow *b) { return rowBefore(*a, *b); }),
            &row);
        numbers.insert(number);
        shown.push_back(&row);
    }
    RowListDiff::apply(*this, m_rows, rows);
    for (const ObjectID &id : left)
        if (std::none_of(shown.begin(), shown.end(), [&id](const CopyRow *row) { return row->id == id; }))
            m_copies.erase(id);
    for (const CopyRow *row : shown) {
        const int at = int(m_rows.indexOf(const_cast<CopyRow *>(row)));
        emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    }
    if (guides && !m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
    else if (counts && !m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), { CopyCountRole, Qt::AccessibleTextRole });
    m_viewModel.setOwnedSetNumbers(numbers);
    emit resultsChanged();
    return true;
}

// Whether copy a comes before copy b in the list's order, as the store orders them (ties by key): their
// values of m_copyColumns and their sets' of m_setColumns (none without a set).
bool OwnedSetsModel::orderedBefore(const ObjectID &a, const std::vector<StoredValue> &aValues,
    const std::vector<StoredValue> *aSet, const ObjectID &b, const std::vector<StoredValue> &bValues,
    const std::vector<StoredValue> *bSet) const
{
    for (const SortKey &key : m_sortKeys) {
        const size_t column = size_t(key.column);
        const int compared = key.onSet
            ? compareStoredValues(aSet ? (*aSet)[column] : noValue(), bSet ? (*bSet)[column] : noValue())
            : compareStoredValues(aValues[column], bValues[column]);
        if (compared != 0)
            return key.ascending ? compared < 0 : compared > 0;
    }
    return keyBefore(a.key(), b.key());
}

bool OwnedSetsModel::rowBefore(const CopyRow &a, const CopyRow &b) const
{
    return orderedBefore(a.id, a.values, a.set, b.id, b.values, b.set);
}

// A copy inserted here and saved since is listed under its temporary ID: its row moves to the permanent one,
// so it stays the same row.
void OwnedSetsModel::rekeySavedCopies()
{
    std::vector<ObjectID> temporary;
    for (const auto &entry : m_copies)
        if (entry.first.isTemporary())
            temporary.push_back(entry.first);
    for (const ObjectID &id : temporary) {
        const ManagedObject *object = m_context.existingObject(id);
        if (!object || object->objectID() == id)
            continue;
        auto node = m_copies.extract(id);
        node.key() = object->objectID();
        node.mapped().id = object->objectID();
        m_copies.insert(std::move(node));
    }
}

namespace {

// Dense ranks of values in the store's order (equal values share a rank), for the items given, and the
// number of ranks.
template <typename Item, typename ValueOf>
std::pair<std::vector<int>, int> ranksOf(const std::vector<Item> &items, ValueOf valueOf)
{
    std::vector<const StoredValue *> values(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        values[i] = &valueOf(items[i]);
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
        [&values](size_t a, size_t b) { return compareStoredValues(*values[a], *values[b]) < 0; });
    std::vector<int> ranks(items.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compareStoredValues(*values[order[i - 1]], *values[order[i]]) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return { std::move(ranks), order.empty() ? 0 : rank + 1 };
}

// The positions of the copies in the order of the sort keys, as the store orders them (ties by key). The
// copies are put in the order of their keys first (as they are read, as a rule), then stably by each sort
// key from the last to the first. Each key turns into a rank per copy (a key of the catalog set ranks the
// sets, far fewer than the copies), so that each of these passes is a counting sort, linear in the copies.
// A copy's set is its index in `sets`, -1 for none.
template <typename SortKey>
std::vector<size_t> storeOrder(const std::vector<SortKey> &sortKeys, const std::vector<Context::ValueRow> &copies,
    const std::vector<int> &setOf, const std::vector<std::vector<StoredValue>> &sets)
{
    std::vector<size_t> order(copies.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto byKey = [&copies](size_t a, size_t b) { return keyBefore(copies[a].id.key(), copies[b].id.key()); };
    if (!std::is_sorted(order.begin(), order.end(), byKey))
        std::sort(order.begin(), order.end(), byKey);
    std::vector<size_t> placed(copies.size());
    for (auto key = sortKeys.rbegin(); key != sortKeys.rend(); ++key) {
        std::vector<int> copyRanks(copies.size());
        int rankCount = 0;
        if (key->onSet) {
            // Rank 0 is "no set", which sorts as an absent value does.
            std::vector<const std::vector<StoredValue> *> ranked(sets.size() + 1, nullptr);
            for (size_t i = 0; i < sets.size(); ++i)
                ranked[i + 1] = &sets[i];
            const auto [ranks, count] = ranksOf(
                ranked, [column = size_t(key->column)](const std::vector<StoredValue> *set) -> const StoredValue & {
                    return set ? (*set)[column] : noValue();
                });
            for (size_t i = 0; i < copies.size(); ++i)
                copyRanks[i] = ranks[size_t(setOf[i] + 1)];
            rankCount = count;
        } else {
            std::tie(copyRanks, rankCount)
                = ranksOf(copies, [column = size_t(key->column)](const Context::ValueRow &copy) -> const StoredValue & {
                      return copy.values[column];
                  });
        }
        if (!key->ascending)
            for (int &rank : copyRanks)
                rank = rankCount - 1 - rank;
        // Counting sort: where each rank's copies begin, then each copy in turn after those of its rank so far.
        std::vector<size_t> next(size_t(rankCount) + 1, 0);
        for (const int rank : copyRanks)
            ++next[size_t(rank) + 1];
        std::partial_sum(next.begin(), next.end(), next.begin());
        for (const size_t copy : order)
            placed[next[size_t(copyRanks[copy])]++] = copy;
        order.swap(placed);
    }
    return order;
}

} // namespace

// Reads the values of every selected copy and every catalog set, orders the copies as the store does and
// keeps the first copy of each set number: one pass. A failed read leaves no rows.
void OwnedSetsModel::reload()
{
    m_reloadScheduled = false;
    auto sets = m_context.fetchValues(CatalogSet::fetchRequest(), m_setColumns);
    auto copies = sets ? m_context.fetchValues(m_request, m_copyColumns) : KestrovaCore::unexpected(sets.error());
    if (!sets || !copies) {
        qWarning("The set list could not read the collection: %s",
            qPrintable((sets ? copies.error() : sets.error()).description()));
        sets = std::vector<Context::ValueRow>();
        copies = std::vector<Context::ValueRow>();
    }
    std::vector<std::vector<StoredValue>> setValues;
    std::unordered_map<qint64, int> setIndex;
    QSet<QString> setNumbersRead;
    setIndex.reserve(sets->size());
    setNumbersRead.reserve(qsizetype(sets->size()));
    setValues.reserve(sets->size());
    for (Context::ValueRow &row : *sets) {
        setIndex.emplace(row.id.key(), int(setValues.size()));
        setNumbersRead.insert(textOf(row.values[setNumberValue]).value_or(QString()));
        setValues.push_back(std::move(row.values));
    }
    std::vector<int> setOf(copies->size(), -1); // no catalog set, or one deleted
    for (size_t i = 0; i < copies->size(); ++i) {
        const auto *key = std::get_if<qint64>(&(*copies)[i].values[copyCatalogSet]);
        if (const auto set = key ? setIndex.find(*key) : setIndex.end(); set != setIndex.end())
            setOf[i] = set->second;
    }

    // The first copy of each catalog set and each set number represents it; a copy without a set is a row of
    // its own. A row whose copy represented its set before keeps its entry (and address): the views may
    // still hold it.
    rekeySavedCopies();
    std::unordered_map<ObjectID, CopyRow> kept;
    kept.reserve(setValues.size());
    QList<CopyRow *> rows;
    QSet<QString> setNumbers;
    setNumbers.reserve(qsizetype(setValues.size()));
    std::vector<bool> seenSets(setValues.size());
    for (const size_t i : storeOrder(m_sortKeys, *copies, setOf, setValues)) {
        Context::ValueRow &copy = (*copies)[i];
        const int set = setOf[i];
        if (set >= 0) {
            if (seenSets[size_t(set)])
                continue;
            seenSets[size_t(set)] = true;
            const QString number = textOf(setValues[size_t(set)][setNumberValue]).value_or(QString());
            if (setNumbers.contains(number))
                continue; // another catalog set with the same number
            setNumbers.insert(number);
        }
        auto node = m_copies.extract(copy.id);
        CopyRow &row = node ? kept.insert(std::move(node)).position->second : kept[copy.id];
        row.id = copy.id;
        row.values = std::move(copy.values);
        row.set = set >= 0 ? &setValues[size_t(set)] : nullptr;
        rows.append(&row);
    }
    // The rows that leave still point into the previous values until the views have let go of them.
    const std::vector<std::vector<StoredValue>> previousSets = std::exchange(m_sets, std::move(setValues));
    m_setIndex = std::move(setIndex);
    m_sharedNumbers = setNumbersRead.size() < qsizetype(m_sets.size());

    // Rows follow by removes, inserts and moves; every cell may show a changed copy or set. The copies that
    // leave are freed once the views have let go of their rows.
    RowListDiff::apply(*this, m_rows, rows);
    m_copies.swap(kept);
    kept.clear();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
    m_viewModel.setOwnedSetNumbers(setNumbers);
    emit resultsChanged();
}

std::optional<qint64> OwnedSetsModel::setKeyOf(const CopyRow &row) const
{
    if (!row.set)
        return std::nullopt; // no catalog set, or one deleted
    return std::get<qint64>(row.values[copyCatalogSet]);
}

const StoredValue &OwnedSetsModel::setValue(const CopyRow &row, int column) const
{
    return row.set ? (*row.set)[size_t(column)] : noValue();
}

CatalogSet *OwnedSetsModel::catalogSetOf(const CopyRow &row) const
{
    const std::optional<qint64> key = setKeyOf(row);
    return key
        ? m_context.existingObject<CatalogSet>(ObjectID(&CatalogSet::entity(), *key, m_context.storeIdentifier()))
        : nullptr;
}

BrickSet *OwnedSetsModel::brickSetAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_context.existingObject<BrickSet>(m_rows[row]->id) : nullptr;
}

int OwnedSetsModel::rowOf(const ObjectID &id) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row]->id == id)
            return row;
    return -1;
}

int OwnedSetsModel::rowOfSet(const ObjectID &id) const
{
    if (const int row = rowOf(id); row >= 0)
        return row;
    const BrickSet *copy = existingCopy(id);
    const CatalogSet *set = copy ? copy->catalogSet() : nullptr;
    return set ? rowOfNumber(set->setNumber()) : -1; // a copy without a set is listed only by its own row
}

bool OwnedSetsModel::listsCopy(const ObjectID &id) const
{
    if (rowOf(id) >= 0)
        return true;
    const BrickSet *copy = existingCopy(id);
    const CatalogSet *set = copy ? copy->catalogSet() : nullptr;
    if (!set || rowOfNumber(set->setNumber()) < 0)
        return false;
    const auto members = m_context.fetchValues(requestForSet(set->objectID()), {});
    // By the ID the copy has now (a temporary one until it is saved), as the read gives it.
    return members && std::any_of(members->begin(), members->end(), [copy](const Context::ValueRow &member) {
        return member.id == copy->objectID();
    });
}

const BrickSet *OwnedSetsModel::existingCopy(const ObjectID &id) const
{
    const BrickSet *copy = m_context.existingObject<BrickSet>(id);
    return copy && !copy->isDeleted() ? copy : nullptr;
}

int OwnedSetsModel::rowOfNumber(const QString &number) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row]->set && textOf((*m_rows[row]->set)[setNumberValue]) == number)
            return row;
    return -1;
}

FetchRequest OwnedSetsModel::requestForSet(const ObjectID &set) const
{
    FetchRequest request = m_request;
    request.setPredicate(m_request.predicate() && Kestrova::key(QStringLiteral("catalogSet")) == set);
    return request;
}

int OwnedSetsModel::fetchedCount() const
{
    const auto selected = m_context.count(m_request);
    return selected ? *selected : 0;
}

int OwnedSetsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OwnedSetsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::AccessibleTextRole)
        return accessibleTextData(index);
    const CopyRow &copy = *m_rows[index.row()];
    const bool hasSet = setKeyOf(copy).has_value();
    const QString number = textOf(setValue(copy, setNumberValue)).value_or(QString());
    // The rest of a row comes from its objects, loaded only for the rows a view asks about.
    const auto brickSet = [&] { return m_context.existingObject<BrickSet>(copy.id); };
    const auto catalogSet = [&] { return catalogSetOf(copy); };
    const auto name = [&] {
        const CatalogSet *set = catalogSet();
        return Formatters::copyDisplayName(hasSet, set ? set->name() : std::nullopt, number);
    };
    const auto condition = [&] {
        const BrickSet *object = brickSet();
        return object ? object->overallCondition() : std::nullopt;
    };
    const auto added = [&] {
        const BrickSet *object = brickSet();
        return object ? object->dateAdded() : QDateTime();
    };
    const auto themeName = [&] {
        const CatalogSet *set = catalogSet();
        return set ? set->themeName() : std::nullopt;
    };
    const auto year = [&] {
        const CatalogSet *set = catalogSet();
        return set ? int(set->year()) : 0;
    };
    const auto pieces = [&] {
        const CatalogSet *set = catalogSet();
        return set ? int(set->pieceCount()) : 0;
    };
    const auto optionalVariant = [](const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); };
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case setNumberColumn:
            return displayNumber(number);
        case nameColumn:
            return name();
        case themeColumn:
            return themeName().value_or(SetListViewModel::themeNamePlaceholder);
        case yearColumn:
            return QString::number(year());
        case piecesColumn:
            return QLocale().toString(pieces());
        case conditionColumn:
            return conditionText(condition());
        case valueColumn:
            return marketValueText(catalogSet());
        case addedColumn:
            return Formatters::formatDate(added());
        default:
            return {};
        }
    case ObjectIDRole:
        return QVariant::fromValue(copy.id);
    case CopyUUIDRole: {
        const BrickSet *object = brickSet();
        return object ? QVariant(object->id()) : QVariant();
    }
    case SetNumberRole:
        return number;
    case NameRole:
        return name();
    case ImageURLRole: {
        const CatalogSet *set = catalogSet();
        return optionalVariant(set ? set->imageURL() : std::nullopt);
    }
    case YearRole:
        return year();
    case PieceCountRole:
        return pieces();
    case CopyCountRole: {
        const CatalogSet *set = catalogSet();
        return set ? int(set->brickSets().size()) : 1;
    }
    case IsFavoriteRole: {
        const BrickSet *object = brickSet();
        return object && object->isFavorite();
    }
    case ConditionRole:
        return optionalVariant(condition());
    case ThemeNameRole:
        return optionalVariant(themeName());
    case DateAddedRole:
        return added();
    default:
        return {};
    }
}

std::optional<SetListViewModel::SortColumn> OwnedSetsModel::sortColumnOf(int column)
{
    return sortColumnIn(kColumns, column);
}

int OwnedSetsModel::columnOf(SetListViewModel::SortColumn sortColumn)
{
    return columnIn(kColumns, sortColumn);
}

SetListViewModel::SortColumn OwnedSetsModel::currentSortColumn() const
{
    return m_viewModel.collectionSortColumn();
}

bool OwnedSetsModel::currentSortAscending() const
{
    return m_viewModel.collectionSortAscending();
}

void OwnedSetsModel::writeSortOrder(const QList<SortDescriptor> &order)
{
    m_viewModel.setCollectionSortOrder(order);
}

} // namespace Kestrova
