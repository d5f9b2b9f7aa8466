#include "OwnedSetsModel.h"

#include "Formatters.h"
#include "Models/BrickSet.h"
#include "Models/CachedPriceGuide.h"
#include "Models/CatalogSet.h"
#include "Store/AttributeTraits.h"
#include "Store/Context.h"
#include "Store/ObjectChanges.h"
#include "Store/RowListDiff.h"

#include <KestrovaCore/ConditionVocabulary.h>
#include <KestrovaCore/SetNumberNormalizer.h>

#include <QLocale>
#include <QSet>

#include <algorithm>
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

// The columns read of every selected copy and of every catalog set, in the order of their indexes below
// (the sort adds the columns it needs beyond these).
enum CopyColumn { copyCatalogSet, copyFavorite, copyCondition, copyDateAdded };
enum SetColumn { setNumberValue, setName, setYear, setPieceCount, setThemeName, setImageURL };

QStringList copyColumns()
{
    return { QStringLiteral("catalogSet"), QStringLiteral("isFavorite"), QStringLiteral("overallCondition"),
        QStringLiteral("dateAdded") };
}

QStringList setColumns()
{
    return { QStringLiteral("setNumber"), QStringLiteral("name"), QStringLiteral("year"), QStringLiteral("pieceCount"),
        QStringLiteral("themeName"), QStringLiteral("imageURL") };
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

qint64 integerOf(const StoredValue &value)
{
    return FromStored<qint64>::get(value);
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

// "New/Sealed" or "Used" for the two known raw values, "-" for anything else.
QString conditionText(const std::optional<QString> &raw)
{
    if (raw) {
        const auto condition = KestrovaCore::fromRawValue<KestrovaCore::OverallCondition>(raw->toStdString());
        if (condition) {
            const std::string_view name = KestrovaCore::displayName(*condition);
            return QString::fromUtf8(name.data(), qsizetype(name.size()));
        }
    }
    return QStringLiteral("-");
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

QVariant optionalVariant(const StoredValue &value)
{
    const std::optional<QString> text = textOf(value);
    return text ? QVariant(*text) : QVariant();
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
        node.mapped()->id = object->objectID();
        m_copies.insert(std::move(node));
    }
}

// Reads the values of every selected copy and every catalog set, orders the copies as the store does and
// groups them by set number: one pass. A failed read leaves no rows.
void OwnedSetsModel::reload()
{
    m_reloadScheduled = false;
    auto sets = m_context.fetchValues(CatalogSet::fetchRequest(), m_setColumns);
    auto copies = sets ? m_context.fetchValues(m_request, m_copyColumns) : KestrovaCore::unexpected(sets.error());
    std::unordered_map<qint64, std::vector<StoredValue>> setValues;
    std::unordered_map<ObjectID, std::unique_ptr<CopyRow>> kept;
    std::vector<CopyRow *> fetched;
    rekeySavedCopies();
    if (sets && copies) {
        setValues.reserve(sets->size());
        for (Context::ValueRow &row : *sets)
            setValues.emplace(row.id.key(), std::move(row.values));
        kept.reserve(copies->size());
        fetched.reserve(copies->size());
        for (Context::ValueRow &row : *copies) {
            const auto old = m_copies.empty() ? m_copies.end() : m_copies.find(row.id);
            std::unique_ptr<CopyRow> copy
                = old != m_copies.end() ? std::move(old->second) : std::make_unique<CopyRow>();
            copy->id = row.id;
            copy->values = std::move(row.values);
            const auto *key = std::get_if<qint64>(&copy->values[copyCatalogSet]);
            const auto set = key ? setValues.find(*key) : setValues.end();
            copy->set = set != setValues.end() ? &set->second : nullptr;
            fetched.push_back(copy.get());
            kept.emplace(row.id, std::move(copy));
        }
    } else {
        qWarning("The set list could not read the collection: %s",
            qPrintable((sets ? copies.error() : sets.error()).description()));
    }
    // The rows that leave still point into the previous values until the views have let go of them.
    const std::unordered_map<qint64, std::vector<StoredValue>> previousSets
        = std::exchange(m_sets, std::move(setValues));

    QList<CopyRow *> rows;
    QSet<QString> setNumbers;
    std::unordered_set<qint64> seenSets;
    for (CopyRow *copy : sortedCopies(fetched)) {
        const std::optional<qint64> set = setKeyOf(*copy);
        if (!set) {
            rows.append(copy); // a row of its own
            continue;
        }
        if (!seenSets.insert(*set).second)
            continue;
        const QString number = textOf(setValue(*copy, setNumberValue)).value_or(QString());
        if (setNumbers.contains(number))
            continue; // another catalog set with the same number
        setNumbers.insert(number);
        rows.append(copy);
    }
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

namespace {

// Dense ranks of values in the store's order (equal values share a rank), for the items given.
template <typename Item, typename ValueOf> std::vector<int> ranksOf(const std::vector<Item> &items, ValueOf valueOf)
{
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return compareStoredValues(valueOf(items[a]), valueOf(items[b])) < 0; });
    std::vector<int> ranks(items.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compareStoredValues(valueOf(items[order[i - 1]]), valueOf(items[order[i]])) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}

} // namespace

// The copies in the request's order, as the store orders them (ties by key). Each sort key turns into a rank
// per copy first (a key of the catalog set ranks the sets, far fewer than the copies), so the sort itself
// compares integers.
QList<OwnedSetsModel::CopyRow *> OwnedSetsModel::sortedCopies(const std::vector<CopyRow *> &copies) const
{
    const size_t keys = m_sortKeys.size();
    std::vector<int> copyRanks(copies.size() * keys);
    std::vector<const std::vector<StoredValue> *> sets;
    std::unordered_map<const std::vector<StoredValue> *, size_t> setIndex;
    for (const CopyRow *copy : copies)
        if (setIndex.emplace(copy->set, sets.size()).second)
            sets.push_back(copy->set);
    for (size_t k = 0; k < keys; ++k) {
        const SortKey &key = m_sortKeys[k];
        if (key.onSet) {
            const std::vector<int> ranks
                = ranksOf(sets, [&key](const std::vector<StoredValue> *set) -> const StoredValue & {
                      return set ? (*set)[size_t(key.column)] : noValue();
                  });
            for (size_t i = 0; i < copies.size(); ++i)
                copyRanks[i * keys + k] = ranks[setIndex[copies[i]->set]];
        } else {
            const std::vector<int> ranks = ranksOf(copies,
                [&key](const CopyRow *copy) -> const StoredValue & { return copy->values[size_t(key.column)]; });
            for (size_t i = 0; i < copies.size(); ++i)
                copyRanks[i * keys + k] = ranks[i];
        }
    }
    std::vector<size_t> order(copies.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys; ++k) {
            const int x = copyRanks[a * keys + k];
            const int y = copyRanks[b * keys + k];
            if (x != y)
                return m_sortKeys[k].ascending ? x < y : x > y;
        }
        return keyBefore(copies[a]->id.key(), copies[b]->id.key());
    });
    QList<CopyRow *> sorted;
    sorted.reserve(qsizetype(order.size()));
    for (size_t i : order)
        sorted.append(copies[i]);
    return sorted;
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

int OwnedSetsModel::fetchedCount() const
{
    return int(m_copies.size());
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
    const auto name = [&] { return Formatters::copyDisplayName(hasSet, textOf(setValue(copy, setName)), number); };
    const std::optional<QString> condition = textOf(copy.values[copyCondition]);
    const std::optional<QDateTime> added = storedToDate(copy.values[copyDateAdded]);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case setNumberColumn:
            return displayNumber(number);
        case nameColumn:
            return name();
        case themeColumn:
            return textOf(setValue(copy, setThemeName)).value_or(SetListViewModel::themeNamePlaceholder);
        case yearColumn:
            return QString::number(integerOf(setValue(copy, setYear)));
        case piecesColumn:
            return QLocale().toString(integerOf(setValue(copy, setPieceCount)));
        case conditionColumn:
            return conditionText(condition);
        case valueColumn:
            return marketValueText(catalogSetOf(copy));
        case addedColumn:
            return Formatters::formatDate(added.value_or(QDateTime()));
        default:
            return {};
        }
    case ObjectIDRole:
        return QVariant::fromValue(copy.id);
    case CopyUUIDRole: {
        const BrickSet *object = m_context.existingObject<BrickSet>(copy.id);
        return object ? QVariant(object->id()) : QVariant();
    }
    case SetNumberRole:
        return number;
    case NameRole:
        return name();
    case ImageURLRole:
        return optionalVariant(setValue(copy, setImageURL));
    case YearRole:
        return int(integerOf(setValue(copy, setYear)));
    case PieceCountRole:
        return int(integerOf(setValue(copy, setPieceCount)));
    case CopyCountRole: {
        const CatalogSet *set = catalogSetOf(copy);
        return set ? int(set->brickSets().size()) : 1;
    }
    case IsFavoriteRole:
        return integerOf(copy.values[copyFavorite]) != 0;
    case ConditionRole:
        return condition ? QVariant(*condition) : QVariant();
    case ThemeNameRole:
        return optionalVariant(setValue(copy, setThemeName));
    case DateAddedRole:
        return added.value_or(QDateTime());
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
