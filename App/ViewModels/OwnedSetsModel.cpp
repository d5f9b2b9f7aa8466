#include "OwnedSetsModel.h"

#include "Formatters.h"
#include "Models/BrickSet.h"
#include "Models/CachedPriceGuide.h"
#include "Models/CatalogSet.h"
#include "Store/Context.h"
#include "Store/FetchedResultsModel.h"
#include "Store/RowListDiff.h"

#include <KestrovaCore/ConditionVocabulary.h>
#include <KestrovaCore/SetNumberNormalizer.h>

#include <QHash>
#include <QLocale>

#include <unordered_set>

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

QVariant optionalVariant(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

OwnedSetsModel::OwnedSetsModel(Context &context, SetListViewModel &viewModel, QObject *parent)
    : SetTableModel(kColumns, parent)
    , m_context(context)
    , m_viewModel(viewModel)
{
    m_fetch = std::make_unique<FetchedResultsModel>(m_context, m_viewModel.fetchRequest(m_viewModel.sidebarItem()));
    m_fetch->setDisplayedKeyPaths({ QStringLiteral("catalogSet"), QStringLiteral("catalogSet.cachedPriceGuides") });
    const auto rowsChanged = [this] { m_fetchRowsChanged = true; };
    connect(m_fetch.get(), &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(m_fetch.get(), &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(m_fetch.get(), &QAbstractItemModel::rowsMoved, this, rowsChanged);
    connect(m_fetch.get(), &QAbstractItemModel::layoutChanged, this, rowsChanged);
    connect(m_fetch.get(), &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(m_fetch.get(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            // A range of rows, or the only row, may be the repaint of every row that a change of the catalog
            // sets or price guides brings: that regroups.
            if (topLeft.row() != bottomRight.row() || m_fetch->rowCount() == 1)
                m_fetchRowsChanged = true;
            else if (ManagedObject *copy = m_fetch->objectAt(topLeft.row()))
                m_changedCopies.append(copy);
        });
    connect(m_fetch.get(), &FetchedResultsModel::resultsChanged, this, &OwnedSetsModel::rebuildRows);
    connect(&m_viewModel, &SetListViewModel::sidebarItemChanged, this, &OwnedSetsModel::applyFetch);
    connect(&m_viewModel, &SetListViewModel::searchTextChanged, this, [this] {
        if (!m_viewModel.isCatalogMode())
            applyFetch();
    });
    connect(&m_viewModel, &SetListViewModel::collectionSortColumnChanged, this, &OwnedSetsModel::applySort);
    connect(&m_viewModel, &SetListViewModel::collectionSortAscendingChanged, this, &OwnedSetsModel::applySort);
    rebuildRows();
}

OwnedSetsModel::~OwnedSetsModel() = default;

void OwnedSetsModel::applyFetch()
{
    m_fetch->setFetchRequest(m_viewModel.fetchRequest(m_viewModel.sidebarItem()));
}

void OwnedSetsModel::applySort()
{
    if (m_viewModel.isCatalogMode())
        return;
    m_viewModel.setCollectionSortOrder(m_viewModel.makeCollectionSortOrder());
    applyFetch();
}

// Whether the copies must be grouped again: the fetch's rows changed, or an edited copy is gone or linked to
// another catalog set than it was grouped by. Set numbers of catalog sets change only with a change of the
// catalog sets, which repaints every row of the fetch and so counts as a change of its rows.
bool OwnedSetsModel::groupsChanged() const
{
    if (m_fetchRowsChanged)
        return true;
    for (ManagedObject *object : m_changedCopies) {
        const auto group = m_groupOf.constFind(object);
        if (group == m_groupOf.constEnd() || object->isDeleted()
            || *group != static_cast<BrickSet *>(object)->catalogSet())
            return true;
    }
    return false;
}

// One pass over the fetched copies; the copies of a catalog set already met are skipped by identity, so
// each set number is read and hashed once per catalog set, not once per copy.
void OwnedSetsModel::rebuildRows()
{
    const bool regroup = groupsChanged();
    m_fetchRowsChanged = false;
    m_changedCopies.clear();
    if (!regroup) {
        // The same rows; their cells may show the edits.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
        emit resultsChanged();
        return;
    }

    const QList<ManagedObject *> &fetched = m_fetch->objects();
    QList<BrickSet *> rows;
    QSet<QString> setNumbers;
    std::unordered_set<const CatalogSet *> sets;
    sets.reserve(size_t(fetched.size()));
    m_groupOf.clear();
    m_groupOf.reserve(fetched.size());
    for (ManagedObject *object : fetched) {
        auto *copy = static_cast<BrickSet *>(object);
        const CatalogSet *set = copy->catalogSet();
        m_groupOf.insert(object, set);
        if (!set) {
            rows.append(copy); // a row of its own
            continue;
        }
        if (!sets.insert(set).second)
            continue;
        const QString number = set->setNumber();
        if (setNumbers.contains(number))
            continue; // another catalog set with the same number
        setNumbers.insert(number);
        rows.append(copy);
    }
    // Rows follow by removes, inserts and moves; every cell may show a changed copy count or set.
    RowListDiff::apply(*this, m_rows, rows);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
    m_viewModel.setOwnedSetNumbers(setNumbers);
    emit resultsChanged();
}

BrickSet *OwnedSetsModel::brickSetAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

int OwnedSetsModel::rowOf(const ObjectID &id) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row]->objectID() == id)
            return row;
    return -1;
}

int OwnedSetsModel::fetchedCount() const
{
    return int(m_fetch->objects().size());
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
    const BrickSet *copy = m_rows[index.row()];
    const CatalogSet *set = copy->catalogSet();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case setNumberColumn:
            return displayNumber(set ? set->setNumber() : QString());
        case nameColumn:
            return Formatters::copyDisplayName(copy);
        case themeColumn:
            return set && set->themeName() ? *set->themeName() : SetListViewModel::themeNamePlaceholder;
        case yearColumn:
            return QString::number(set ? set->year() : 0);
        case piecesColumn:
            return QLocale().toString(set ? set->pieceCount() : 0);
        case conditionColumn:
            return conditionText(copy->overallCondition());
        case valueColumn:
            return marketValueText(set);
        case addedColumn:
            return Formatters::formatDate(copy->dateAdded());
        default:
            return {};
        }
    case ObjectIDRole:
        return QVariant::fromValue(copy->objectID());
    case CopyUUIDRole:
        return copy->id();
    case SetNumberRole:
        return set ? set->setNumber() : QString();
    case NameRole:
        return Formatters::copyDisplayName(copy);
    case ImageURLRole:
        return set ? optionalVariant(set->imageURL()) : QVariant();
    case YearRole:
        return set ? int(set->year()) : 0;
    case PieceCountRole:
        return set ? int(set->pieceCount()) : 0;
    case CopyCountRole:
        return set ? int(set->brickSets().size()) : 1;
    case IsFavoriteRole:
        return copy->isFavorite();
    case ConditionRole:
        return optionalVariant(copy->overallCondition());
    case ThemeNameRole:
        return set ? optionalVariant(set->themeName()) : QVariant();
    case DateAddedRole:
        return copy->dateAdded();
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
