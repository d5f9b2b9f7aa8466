/*
 * Shows the wishlist items of a live fetch as catalog set results in a SetTableModel. The fetch,
 * sorted newest first, drives rebuildRows(), which diffs the item list into m_rows. Each cell is
 * worked out on demand by resultOf() and themeText(); both cache their catalog look-ups per set
 * number and per theme id until a catalog database update clears the caches. A removal is
 * submitted to the pending changes under the catalog detail's wishlist key, and changes of such
 * keys are passed on as changeWaitingChanged() with the set number.
 */
#include "WishlistModel.h"

#include "Foundation/Logging.h"
#include "Foundation/NotificationCenter.h"
#include "Models/WishlistItem.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/FetchedResultsModel.h"
#include "Store/KeyPath.h"
#include "Store/PendingChanges.h"
#include "Store/RowListDiff.h"
#include "ViewModels/CatalogSetDetailViewModel.h"

namespace Kestrova {

namespace {

// One entry per column, in table order; the static_assert below ties the count of entries to the
// table's columns.
const SetTableColumn kColumns[] = {
    { std::nullopt, nullptr }, // thumbnail
    { std::nullopt, nullptr }, // set number
    { std::nullopt, nullptr }, // name
    { std::nullopt, nullptr }, // theme
    { std::nullopt, nullptr }, // year
    { std::nullopt, nullptr }, // pieces
};
// If SetTableModel's columns change, the build fails here until this table has piecesColumn + 1
// entries.
static_assert(std::size(kColumns) == SetTableModel::piecesColumn + 1);

FetchRequest wishlistRequest()
{
    FetchRequest request = WishlistItem::fetchRequest();
    // Newest first. removeFromWishlist() reuses this order with a fetch limit of 1, so it deletes
    // the newest item of a set number.
    request.setSortDescriptors({ SortDescriptor(QStringLiteral("dateAdded"), SortDescriptor::Order::descending) });
    return request;
}

// "The wishlist could not be changed:" with the store's description and SQLite's reason when there is one.
QString removeFailedText(const QString &reason)
{
    //% "The wishlist could not be changed: %1"
    return qtTrId("wishlist.removeFailed").arg(reason);
}

} // namespace

WishlistModel::WishlistModel(Container &container, const ViewModelEnvironment &environment, QObject *parent)
    : SetTableModel(kColumns, parent)
    , m_container(container)
    , m_environment(environment)
    , m_fetch(std::make_unique<FetchedResultsModel>(container.viewContext(), wishlistRequest()))
{
    connect(m_fetch.get(), &FetchedResultsModel::resultsChanged, this, &WishlistModel::rebuildRows);
    connect(&container.pendingChanges(), &PendingChanges::changed, this, [this](const QString &key) {
        // The wishlist keys are the set numbers after one prefix.
        const QString prefix = CatalogSetDetailViewModel::wishlistKey(QString());
        if (key.startsWith(prefix))
            emit changeWaitingChanged(key.mid(prefix.size()));
    });
    connect(&m_environment.notifications, &NotificationCenter::catalogDatabaseDidUpdate, this, [this] {
        // Dropping both caches makes the next data() call look the set and the theme up again in
        // the rebuilt catalog. Every cell is then marked changed, since any of them may now read
        // differently.
        m_catalogSets.clear();
        m_themeNames.clear();
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
        emit rowsChanged();
    });
    rebuildRows();
}

WishlistModel::~WishlistModel() = default;

void WishlistModel::rebuildRows()
{
    QList<WishlistItem *> rows;
    rows.reserve(m_fetch->objects().size());
    for (ManagedObject *object : m_fetch->objects())
        rows.append(static_cast<WishlistItem *>(object));
    // RowListDiff updates m_rows to match rows through this model; it is a friend, so it can reach
    // the model's private members.
    RowListDiff::apply(*this, m_rows, rows);
    // A changed item (a new name, an imported year) shows in place.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
    // Emitted after every rebuild, even when neither the rows nor their data differed.
    emit rowsChanged();
}

WishlistModel::CatalogSetResult WishlistModel::resultOf(const WishlistItem *item) const
{
    const QString setNumber = item->setNumber();
    // Misses are cached as nullopt too. A set number the catalog lacks, or one looked up while no
    // catalog is open, is not asked for again until the catalog update clears the cache.
    auto cached = m_catalogSets.constFind(setNumber);
    if (cached == m_catalogSets.constEnd()) {
        // An empty provider and a null reader both count as no catalog.
        const std::shared_ptr<RebrickableCatalog> catalog = m_environment.catalog ? m_environment.catalog() : nullptr;
        cached = m_catalogSets.insert(setNumber, catalog ? catalog->lookupSet(setNumber) : std::nullopt);
    }
    // A catalog hit counts only when its setNum equals the item's number exactly. For example, an
    // item "10179" whose look-up returned "10179-1" falls back to the item's own fields.
    if (*cached && (*cached)->setNum == setNumber)
        return **cached;
    // The fallback is built anew on each call and is not cached. Its theme id 0 sends themeText()
    // to the item's stored theme name, unless the catalog has a theme of id 0.
    CatalogSetResult result;
    result.setNum = setNumber;
    result.name = item->setName().value_or(setNumber);
    result.year = item->year();
    result.themeID = 0;
    result.numParts = item->pieceCount();
    result.imgURL = item->imageURL();
    return result;
}

std::optional<WishlistModel::CatalogSetResult> WishlistModel::resultAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return resultOf(m_rows[row]);
}

int WishlistModel::rowOf(const QString &setNum) const
{
    // Both branches of resultOf() give the item's own set number, so this is a linear scan in
    // which each row may cost one catalog look-up, cached after the first.
    for (int row = 0; row < m_rows.size(); ++row)
        if (resultOf(m_rows[row]).setNum == setNum)
            return row;
    return -1;
}

QString WishlistModel::themeText(const CatalogSetResult &result) const
{
    // Theme names are cached per id, misses included, exactly as the set results are.
    auto cached = m_themeNames.constFind(result.themeID);
    if (cached == m_themeNames.constEnd()) {
        const std::shared_ptr<RebrickableCatalog> catalog = m_environment.catalog ? m_environment.catalog() : nullptr;
        const auto theme = catalog ? catalog->lookupTheme(result.themeID) : std::nullopt;
        cached = m_themeNames.insert(result.themeID, theme ? std::optional(theme->name) : std::nullopt);
    }
    if (*cached)
        return **cached;
    // Only the first row with the result's set number is tried; if that item has no stored theme
    // name, later items of the same number are not looked at.
    for (const WishlistItem *item : m_rows) {
        if (item->setNumber() == result.setNum) {
            if (const auto name = item->themeName())
                return *name;
            break;
        }
    }
    return QStringLiteral("-");
}

bool WishlistModel::isChangeWaiting(const QString &setNum) const
{
    // This is the same key the catalog detail uses, so an add or a removal pending there also
    // blocks a removal here.
    return m_container.pendingChanges().isPending(CatalogSetDetailViewModel::wishlistKey(setNum));
}

bool WishlistModel::removeFromWishlist(const QString &setNum)
{
    // A removal not stored yet would take a second item of the number.
    if (isChangeWaiting(setNum))
        return false;
    const QString changeKey = CatalogSetDetailViewModel::wishlistKey(setNum);
    setErrorText(QString());
    // The closure fetches by set number inside its own context, not from m_rows' objects. No match
    // counts as success; a failed fetch returns the store's user text.
    auto write = [setNum](Context &context) -> KestrovaCore::Expected<void, QString> {
        FetchRequest request = wishlistRequest();
        request.setPredicate(key(QStringLiteral("setNumber")) == setNum);
        request.setFetchLimit(1);
        const auto items = context.fetch(request);
        if (!items)
            return KestrovaCore::unexpected(items.error().userText());
        if (!items->isEmpty())
            context.deleteObject(items->first());
        return {};
    };
    // The description names the set by the first matching row's stored name, else by its set
    // number.
    QString name = setNum;
    for (const WishlistItem *item : m_rows)
        if (item->setNumber() == setNum) {
            name = item->setName().value_or(setNum);
            break;
        }
    // The completion only reports failures; on success the live fetch drops the row.
    m_container.pendingChanges().submitAction(changeKey,
        QStringLiteral("the removal of %1 from the wishlist").arg(setNum), removeActionText(name), std::move(write),
        this, [this](const KestrovaCore::Expected<void, QString> &removed) {
            if (!removed)
                setErrorText(removeFailedText(removed.error()));
        });
    // True means the action was handed over, not that the item has been deleted yet.
    return true;
}

QString WishlistModel::removeActionText(const QString &setName)
{
    //% "Removing %1 from the wishlist"
    return qtTrId("wishlist.removeAction").arg(setName);
}

void WishlistModel::setErrorText(const QString &text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

int WishlistModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WishlistModel::data(const QModelIndex &index, int role) const
{
    // An invalid index, or one with a parent, returns an empty variant before m_rows is indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::AccessibleTextRole)
        return accessibleTextData(index);
    const CatalogSetResult result = resultOf(m_rows[index.row()]);
    // A wished-for set is never counted as owned; its theme comes from the catalog, else the item.
    if (role == IsOwnedRole)
        return false;
    return catalogSetData(result, index.column(), role, [&] { return themeText(result); });
}

SetListViewModel::SortColumn WishlistModel::currentSortColumn() const
{
    // These values are fixed: writeSortOrder() ignores every requested order, so they never
    // change.
    return SetListViewModel::SortColumn::name;
}

bool WishlistModel::currentSortAscending() const
{
    return true;
}

void WishlistModel::writeSortOrder(const QList<SortDescriptor> &)
{
    // The wishlist keeps its order (newest first): no column sorts.
}

} // namespace Kestrova
