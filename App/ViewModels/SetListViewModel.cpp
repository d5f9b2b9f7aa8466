/*
 * Keeps the list screen's state for two sides: the owned collection, read through the FetchRequest
 * that fetchRequest() builds, and the catalog, searched on the catalog thread pool. Each side has
 * a sort column and direction, stored in Settings as raw text, and a list of SortDescriptor;
 * setting an order derives the column and direction from its first comparator. A search text
 * change restarts a debounce timer whose timeout runs refreshCatalog(), which cancels the running
 * search through a shared CatalogSearch flag and posts the answer back to the GUI thread. Theme
 * names come from a cache that searches and a single running look-up fill; themeNameCacheChanged()
 * tells the view to ask again.
 */
#include "SetListViewModel.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/Settings.h"
#include "Models/BrickSet.h"
#include "Store/KeyPath.h"
#include "ViewModels/OwnedSetsModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/SmartListRules.h"

#include <KestrovaCore/SearchTokenizer.h>
#include <KestrovaCore/SetNumberNormalizer.h>

#include <QCollator>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

namespace Kestrova {

namespace {

using SortColumn = SetListViewModel::SortColumn;
using CatalogSetResult = SetListViewModel::CatalogSetResult;
using Order = SortDescriptor::Order;

// Each column with the text stored in the settings; rawValue() and sortColumnFromRawValue() walk
// this table in either direction, and a text not in it gives nullopt, so the constructor falls
// back to its default column.
const std::array<std::pair<SortColumn, const char *>, 7> kRawValues { {
    { SortColumn::name, "name" },
    { SortColumn::setNumber, "setNumber" },
    { SortColumn::year, "year" },
    { SortColumn::pieces, "pieces" },
    { SortColumn::dateAdded, "dateAdded" },
    { SortColumn::condition, "condition" },
    { SortColumn::value, "value" },
} };

// The key paths of the comparators that name a sort column, per side.
const std::array<std::pair<const char *, SortColumn>, 6> kCollectionKeyPaths { {
    { "catalogSet.name", SortColumn::name },
    { "catalogSet.setNumber", SortColumn::setNumber },
    { "catalogSet.year", SortColumn::year },
    { "catalogSet.pieceCount", SortColumn::pieces },
    { "dateAdded", SortColumn::dateAdded },
    { "overallCondition", SortColumn::condition },
} };
// The catalog results use other field names ("setNum", "numParts") and have no added date,
// condition or value, so those columns have no key path on this side.
const std::array<std::pair<const char *, SortColumn>, 4> kCatalogKeyPaths { {
    { "name", SortColumn::name },
    { "setNum", SortColumn::setNumber },
    { "year", SortColumn::year },
    { "numParts", SortColumn::pieces },
} };

// Only the first comparator decides. A key path missing from the table, such as "themeID", gives
// name ascending. Callers check that the order is not empty before calling.
template <size_t N>
std::pair<SortColumn, bool> columnOfFirstComparator(
    const QList<SortDescriptor> &order, const std::array<std::pair<const char *, SortColumn>, N> &paths)
{
    const SortDescriptor &first = order.first();
    for (const auto &[path, column] : paths)
        if (first.keyPath() == QLatin1String(path))
            return { column, first.isAscending() };
    return { SortColumn::name, true };
}

// Equal only when both lists have the same length and each pair has the same key path and
// direction; any other property of a descriptor is not compared.
bool sameOrder(const QList<SortDescriptor> &a, const QList<SortDescriptor> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SortDescriptor &x, const SortDescriptor &y) {
        return x.keyPath() == y.keyPath() && x.order() == y.order();
    });
}

Order orderOf(bool ascending)
{
    return ascending ? Order::ascending : Order::descending;
}

// Compares two catalog results by one key path: texts in localized standard order, numbers numerically.
int compareByKeyPath(
    const QCollator &collator, const QString &keyPath, const CatalogSetResult &a, const CatalogSetResult &b)
{
    // Gives -1, 0 or 1 by comparison rather than by subtraction, so a difference that does not fit
    // into an int cannot change the sign.
    const auto numeric = [](qint64 x, qint64 y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (keyPath == QLatin1String("name"))
        return collator.compare(a.name, b.name);
    if (keyPath == QLatin1String("setNum"))
        return collator.compare(a.setNum, b.setNum);
    if (keyPath == QLatin1String("year"))
        return numeric(a.year, b.year);
    if (keyPath == QLatin1String("numParts"))
        return numeric(a.numParts, b.numParts);
    if (keyPath == QLatin1String("themeID"))
        return numeric(a.themeID, b.themeID);
    // An unknown key path makes the two results equal here, so the next descriptor in the order
    // decides.
    return 0;
}

// Adds the set whose number the whole search text is, or moves it to the front: only for a single word
// that is not a year (a four-digit number beginning with "2").
void applyExactMatch(
    const RebrickableCatalog &catalog, const QString &searchText, std::vector<CatalogSetResult> &results)
{
    // The text is trimmed and tokenized as UTF-8, the form the KestrovaCore helpers take.
    const std::string utf8 = searchText.toStdString();
    const std::string_view trimmed = KestrovaCore::trimmedWhiteSpace(utf8);
    if (trimmed.empty())
        return;
    const auto tokens = KestrovaCore::SearchTokenizer::tokenize(trimmed);
    if (tokens.size() != 1 || tokens.front().year)
        return;
    // The trimmed text in the normalizer's form is what is compared with each result's setNum and
    // looked up in the catalog.
    const QString normalized = QString::fromStdString(KestrovaCore::SetNumberNormalizer::normalize(trimmed));
    const auto sameNumber = [&](const CatalogSetResult &r) { return r.setNum == normalized; };
    const auto existing = std::find_if(results.begin(), results.end(), sameNumber);
    // Not among the results: the catalog's own row is put first, so the list can hold one more row
    // than the search limit.
    if (existing == results.end()) {
        if (std::optional<CatalogSetResult> found = catalog.lookupSet(normalized))
            results.insert(results.begin(), std::move(*found));
    } else if (existing != results.begin()) {
        // Found further down: rotate moves just that row to the front and keeps the others in
        // order, so [A, B, X, C] with X matching becomes [X, A, B, C].
        std::rotate(results.begin(), existing, existing + 1);
    }
}

// What a search hands back to the GUI thread.
struct SearchOutcome
{
    // False when the provider gave no catalog; the results are empty then.
    bool hasCatalog = false;
    std::vector<CatalogSetResult> results;
    QHash<qint64, QString> themeNames; // names of ids the cache did not hold
};

// Runs on a pool thread and reads only its arguments and the catalog. A theme search skips the
// exact-number match. Each theme id of the results is looked up at most once per search and only
// when the GUI's cache (passed in as a set) lacks it. A theme the catalog does not know is named
// themeNamePlaceholder.
SearchOutcome runCatalogSearch(const ViewModelEnvironment::CatalogProvider &catalogProvider,
    const std::optional<qint64> &themeID, const QString &searchText, const QList<SortDescriptor> &order,
    const QSet<qint64> &cachedThemeIDs)
{
    SearchOutcome outcome;
    const std::shared_ptr<RebrickableCatalog> catalog = catalogProvider();
    if (!catalog)
        return outcome;
    outcome.hasCatalog = true;
    if (themeID) {
        outcome.results = catalog->searchSetsInTheme(*themeID, searchText, SetListViewModel::catalogResultLimit);
    } else {
        outcome.results = catalog->searchSets(searchText, SetListViewModel::catalogResultLimit);
        applyExactMatch(*catalog, searchText, outcome.results);
    }
    SetListViewModel::sortCatalogResults(outcome.results, order);

    // The provider is asked again for the names; when it gives nothing, the outcome holds no theme
    // names and the results still stand.
    if (const std::shared_ptr<RebrickableCatalog> names = catalogProvider()) {
        for (const CatalogSetResult &result : outcome.results) {
            if (cachedThemeIDs.contains(result.themeID) || outcome.themeNames.contains(result.themeID))
                continue;
            const auto theme = names->lookupTheme(result.themeID);
            outcome.themeNames.insert(result.themeID, theme ? theme->name : SetListViewModel::themeNamePlaceholder);
        }
    }
    return outcome;
}

} // namespace

// Shared between the GUI thread, which sets the flag, and a pool task, which reads it; the atomic
// makes that read well defined. It serves both the searches and the theme look-ups.
struct SetListViewModel::CatalogSearch
{
    std::atomic<bool> cancelled { false };
};

QString SetListViewModel::rawValue(SortColumn column)
{
    for (const auto &[value, raw] : kRawValues)
        if (value == column)
            return QLatin1String(raw);
    return {};
}

std::optional<SetListViewModel::SortColumn> SetListViewModel::sortColumnFromRawValue(const QString &raw)
{
    for (const auto &[value, text] : kRawValues)
        if (raw == QLatin1String(text))
            return value;
    return std::nullopt;
}

// Reads the stored columns and directions, then builds each sort order from them and sets it. That
// step can change a stored column: a stored collection column "value" yields an order on
// catalogSet.name, which setCollectionSortOrder maps back to name and writes to the settings.
SetListViewModel::SetListViewModel(const ViewModelEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
    , m_debounceTimer(new QTimer(this))
{
    const Settings &settings = m_environment.settings;
    m_collectionSortColumn
        = sortColumnFromRawValue(settings.value(SettingKeys::collectionSortColumn)).value_or(SortColumn::name);
    m_collectionSortAscending = settings.value(SettingKeys::collectionSortAscending);
    m_catalogSortColumn
        = sortColumnFromRawValue(settings.value(SettingKeys::catalogSortColumn)).value_or(SortColumn::year);
    m_catalogSortAscending = settings.value(SettingKeys::catalogSortAscending);
    m_isGridView = settings.value(SettingKeys::collectionIsGridView);

    m_debounceTimer->setSingleShot(true);
    // A timeout that comes after the list left the catalog does nothing.
    connect(m_debounceTimer, &QTimer::timeout, this, [this] {
        if (isCatalogMode())
            refreshCatalog();
    });

    setCollectionSortOrder(makeCollectionSortOrder());
    setCatalogSortOrder(makeCatalogSortOrder());

    // A rebuilt catalog replaces the shared reader: the catalog list shown is searched again in it.
    connect(&m_environment.notifications, &NotificationCenter::catalogDatabaseDidUpdate, this, [this] {
        // The all-themes item is not searched again when the catalog is rebuilt.
        if (isCatalogMode() && m_sidebarItem->kind() != SidebarItem::Kind::catalogAllThemes)
            refreshCatalog();
    });
}

// Flags both tasks that may still run. A task that has not started then skips its catalog work,
// and the queued GUI-thread step also finds the QPointer null.
SetListViewModel::~SetListViewModel()
{
    if (m_catalogSearch)
        m_catalogSearch->cancelled = true;
    if (m_themeLookUp)
        m_themeLookUp->cancelled = true;
}

// The signal is sent before the owned rows are counted: the count must be read after the refetch
// that the signal starts. A copy is selected only for a non-empty text that leaves exactly one
// row.
void SetListViewModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // The owned list has refetched on the signal: a single copy left is selected.
    if (!isCatalogMode() && !m_searchText.isEmpty() && m_ownedResults && m_ownedResults->rowCount() == 1)
        emit searchSelectedOwnedCopy(m_ownedResults->index(0, 0).data(OwnedSetsModel::ObjectIDRole).value<ObjectID>());
    scheduleCatalogRefresh();
}

// Not owned; while it is null, a search never selects an owned copy.
void SetListViewModel::setOwnedResults(const OwnedSetsModel *results)
{
    m_ownedResults = results;
}

namespace {

// Stores a settings field: notifies when the value changed, then writes the key in any case.
template <typename T>
void assignSetting(Settings &settings, SetListViewModel *model, T &field, const T &value,
    void (SetListViewModel::*changed)(), const QString &key, const QVariant &stored)
{
    if (field != value) {
        field = value;
        emit(model->*changed)();
    }
    // The key is written even when the field already held the value.
    settings.setValue(key, stored);
}

} // namespace

// The column is stored as its raw text, which the constructor reads back. These setters leave the
// sort order lists as they are.
void SetListViewModel::setCollectionSortColumn(SortColumn column)
{
    assignSetting(m_environment.settings, this, m_collectionSortColumn, column,
        &SetListViewModel::collectionSortColumnChanged, SettingKeys::collectionSortColumn.name, rawValue(column));
}

void SetListViewModel::setCollectionSortAscending(bool ascending)
{
    assignSetting(m_environment.settings, this, m_collectionSortAscending, ascending,
        &SetListViewModel::collectionSortAscendingChanged, SettingKeys::collectionSortAscending.name, ascending);
}

void SetListViewModel::setCatalogSortColumn(SortColumn column)
{
    assignSetting(m_environment.settings, this, m_catalogSortColumn, column,
        &SetListViewModel::catalogSortColumnChanged, SettingKeys::catalogSortColumn.name, rawValue(column));
}

void SetListViewModel::setCatalogSortAscending(bool ascending)
{
    assignSetting(m_environment.settings, this, m_catalogSortAscending, ascending,
        &SetListViewModel::catalogSortAscendingChanged, SettingKeys::catalogSortAscending.name, ascending);
}

void SetListViewModel::setGridView(bool grid)
{
    assignSetting(m_environment.settings, this, m_isGridView, grid, &SetListViewModel::isGridViewChanged,
        SettingKeys::collectionIsGridView.name, grid);
}

void SetListViewModel::setCollectionSortOrder(const QList<SortDescriptor> &order)
{
    // The column and direction follow the order before anyone hears of the change: a header that shows
    // them on collectionSortOrderChanged must not read the previous sort.
    const bool orderChanged = !sameOrder(order, m_collectionSortOrder);
    // An empty order is stored and announced, but the column and direction keep their values.
    m_collectionSortOrder = order;
    if (!order.isEmpty()) {
        const auto [column, ascending] = columnOfFirstComparator(order, kCollectionKeyPaths);
        // Both are taken before either is announced: a listener never sees the new column with the old
        // direction.
        const bool columnChanged = column != m_collectionSortColumn;
        const bool ascendingChanged = ascending != m_collectionSortAscending;
        m_collectionSortColumn = column;
        m_collectionSortAscending = ascending;
        if (columnChanged || ascendingChanged) {
            // Written here directly rather than through the setters, which would emit one signal
            // before the other field was set.
            m_environment.settings.setValue(SettingKeys::collectionSortColumn.name, rawValue(column));
            m_environment.settings.setValue(SettingKeys::collectionSortAscending.name, ascending);
        }
        if (columnChanged)
            emit collectionSortColumnChanged();
        if (ascendingChanged)
            emit collectionSortAscendingChanged();
    }
    if (orderChanged)
        emit collectionSortOrderChanged();
}

QList<SortDescriptor> SetListViewModel::makeCollectionSortOrder() const
{
    const Order order = orderOf(m_collectionSortAscending);
    switch (m_collectionSortColumn) {
    case SortColumn::setNumber:
        return { SortDescriptor(QStringLiteral("catalogSet.setNumber"), order) };
    case SortColumn::year:
        return { SortDescriptor(QStringLiteral("catalogSet.year"), order),
            SortDescriptor(QStringLiteral("catalogSet.name"), Order::ascending) };
    case SortColumn::pieces:
        return { SortDescriptor(QStringLiteral("catalogSet.pieceCount"), order) };
    case SortColumn::dateAdded:
        return { SortDescriptor(QStringLiteral("dateAdded"), order) };
    case SortColumn::condition:
        return { SortDescriptor(QStringLiteral("overallCondition"), order) };
    case SortColumn::name:
    case SortColumn::value: // the used average price is derived, not stored: sorts as name
        break;
    }
    return { SortDescriptor(QStringLiteral("catalogSet.name"), order) };
}

// Built from the column and direction, not from the stored order: comparators of a set order
// beyond the first do not reach fetchRequest().
QList<SortDescriptor> SetListViewModel::sortDescriptors() const
{
    return makeCollectionSortOrder();
}

void SetListViewModel::setCatalogSortOrder(const QList<SortDescriptor> &order)
{
    // The column and direction follow the order before anyone hears of the change: a header that shows
    // them on catalogSortOrderChanged must not read the previous sort.
    const bool orderChanged = !sameOrder(order, m_catalogSortOrder);
    // Only a change of column or direction re-sorts the shown results; an order that differs only
    // in later comparators is stored and announced without a re-sort.
    m_catalogSortOrder = order;
    if (!order.isEmpty()) {
        const auto [column, ascending] = columnOfFirstComparator(order, kCatalogKeyPaths);
        if (column != m_catalogSortColumn || ascending != m_catalogSortAscending) {
            setCatalogSortColumn(column);
            setCatalogSortAscending(ascending);
            // The results are sorted as a copy and handed to setCatalogResults(), which announces
            // them only when the order of rows differs.
            std::vector<CatalogSetResult> sorted = m_catalogResults;
            sortCatalogResults(sorted, order);
            setCatalogResults(sorted);
        }
    }
    if (orderChanged)
        emit catalogSortOrderChanged();
}

// Columns the catalog cannot sort by fall back to year descending. A stored catalog column
// "condition" thus becomes year, descending, once setCatalogSortOrder maps the order back.
QList<SortDescriptor> SetListViewModel::makeCatalogSortOrder() const
{
    const Order order = orderOf(m_catalogSortAscending);
    switch (m_catalogSortColumn) {
    case SortColumn::name:
        return { SortDescriptor(QStringLiteral("name"), order) };
    case SortColumn::setNumber:
        return { SortDescriptor(QStringLiteral("setNum"), order) };
    case SortColumn::year:
        return { SortDescriptor(QStringLiteral("year"), order),
            SortDescriptor(QStringLiteral("name"), Order::ascending) };
    case SortColumn::pieces:
        return { SortDescriptor(QStringLiteral("numParts"), order) };
    case SortColumn::dateAdded:
    case SortColumn::condition:
    case SortColumn::value:
        break;
    }
    return { SortDescriptor(QStringLiteral("year"), Order::descending) };
}

// Descriptors are tried in turn and the first non-zero comparison decides. The sort is stable, so
// rows that tie on every descriptor keep the order the search gave.
void SetListViewModel::sortCatalogResults(std::vector<CatalogSetResult> &results, const QList<SortDescriptor> &order)
{
    if (order.isEmpty() || results.size() < 2)
        return;
    // The C locale compares code points only; localized standard order needs a real collation.
    const QLocale current;
    // Numeric mode puts "9" before "10"; case is ignored.
    QCollator collator(current.language() == QLocale::C ? QLocale(QLocale::English) : current);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(results.begin(), results.end(), [&](const CatalogSetResult &a, const CatalogSetResult &b) {
        for (const SortDescriptor &descriptor : order) {
            const int result = compareByKeyPath(collator, descriptor.keyPath(), a, b);
            if (result != 0)
                return descriptor.isAscending() ? result < 0 : result > 0;
        }
        return false;
    });
}

// Without an item, all copies that are not trashed are fetched. The trash item fetches the trashed
// ones, and each smart item adds its own condition to the trash test. The time is taken as an
// argument, so the same moment serves every time condition.
FetchRequest SetListViewModel::fetchRequest(const std::optional<SidebarItem> &item, const QDateTime &now) const
{
    using Kind = SidebarItem::Kind;
    const Kind kind = item ? item->kind() : Kind::allSets;
    const auto daysBefore = [&now](int days) {
        // A date out of range makes addDays() invalid; the condition then uses now itself.
        const QDateTime moment = now.addDays(-days);
        return moment.isValid() ? moment : now;
    };

    Predicate predicate = key(QStringLiteral("isTrashed")) == (item && kind == Kind::trash);
    if (item) {
        switch (kind) {
        case Kind::favorites:
            predicate = predicate && key(QStringLiteral("isFavorite")) == true;
            break;
        case Kind::recentlyAdded:
            predicate = predicate && key(QStringLiteral("dateAdded")) >= daysBefore(30);
            break;
        case Kind::unknownAcquisition:
            predicate = predicate && SmartListRules::isUnknown(QStringLiteral("acquisitionType"));
            break;
        case Kind::unknownCondition:
            predicate = predicate && SmartListRules::isUnknown(QStringLiteral("overallCondition"));
            break;
        case Kind::retired:
            // Retired means a last-available date exists and lies before now; copies with no date
            // are left out.
            predicate = predicate && key(QStringLiteral("catalogSet.dateLastAvailable")) != nullptr
                && key(QStringLiteral("catalogSet.dateLastAvailable")) < now;
            break;
        case Kind::noPricing:
            predicate = predicate && count(QStringLiteral("catalogSet.cachedPriceGuides")) == 0;
            break;
        case Kind::outdatedPricing:
            predicate = predicate && SmartListRules::hasOutdatedPricing(now);
            break;
        default:
            break;
        }
    }

    // Every token must match, because the tokens are joined with and. With "castle 2019", a copy
    // must contain "castle" in its name or number, and contain "2019" there or have 2019 as its
    // year.
    if (!m_searchText.isEmpty() && (!item || item->isCollectionItem())) {
        for (const auto &token : KestrovaCore::SearchTokenizer::tokenize(m_searchText.toStdString())) {
            const QString word = QString::fromStdString(token.text);
            Predicate matches = key(QStringLiteral("catalogSet.name")).containsFolded(word)
                || key(QStringLiteral("catalogSet.setNumber")).containsFolded(word);
            if (token.year)
                matches = matches || key(QStringLiteral("catalogSet.year")) == *token.year;
            predicate = predicate && matches;
        }
    }

    FetchRequest request = BrickSet::fetchRequest();
    request.setPredicate(predicate);
    request.setSortDescriptors(sortDescriptors());
    // The catalog set is prefetched because the conditions, the sort and the rows all read through
    // it.
    request.setRelationshipsToPrefetch({ QStringLiteral("catalogSet") });
    return request;
}

void SetListViewModel::setSidebarItem(const std::optional<SidebarItem> &item)
{
    // The change is taken before the assignment. The theme id follows the item even when the item
    // is unchanged; setCurrentCatalogThemeID then does nothing.
    const bool changed = m_sidebarItem != item;
    m_sidebarItem = item;
    if (item && item->kind() == SidebarItem::Kind::catalogTheme)
        setCurrentCatalogThemeID(item->themeID());
    else
        setCurrentCatalogThemeID(std::nullopt);
    if (!isCatalogMode()) {
        // Outside the catalog no search answer is wanted: neither the waiting one nor the running one.
        cancelScheduledCatalogRefresh();
        // The catalog results already shown stay as they are.
        if (m_catalogSearch)
            m_catalogSearch->cancelled = true;
    }
    if (changed)
        emit sidebarItemChanged();
}

void SetListViewModel::followSidebar(SidebarViewModel &sidebar)
{
    setSidebarItem(sidebar.selectedItem());
    // The lambda holds the sidebar by reference; Qt ends the connection when either object is
    // destroyed.
    connect(&sidebar, &SidebarViewModel::selectedItemChanged, this,
        [this, &sidebar] { setSidebarItem(sidebar.selectedItem()); });
}

void SetListViewModel::setCatalogResults(const std::vector<CatalogSetResult> &results)
{
    // Identical results change nothing. Otherwise, with search text [A, B, C] turning into [B]
    // selects B; [B] turning into [D] selects D; [B] again is caught by this test.
    if (m_catalogResults == results)
        return;
    // A single result selects its set whenever it is another set than the single one shown before (a
    // search that narrows many results to one, or one single result after another); the same set again
    // (a re-sort, a repeated search) leaves the selection as the user made it.
    const bool newSingle = results.size() == 1
        && (m_catalogResults.size() != 1 || m_catalogResults.front().setNum != results.front().setNum);
    m_catalogResults = results;
    emit catalogResultsChanged();
    // An empty list clears the selection even without search text.
    if (newSingle && !m_searchText.isEmpty())
        emit searchSelectedCatalogSet(m_catalogResults.front());
    else if (m_catalogResults.empty())
        emit searchSelectedCatalogSet(std::nullopt);
}

void SetListViewModel::setCurrentCatalogThemeID(const std::optional<qint64> &themeID)
{
    if (m_currentCatalogThemeID == themeID)
        return;
    m_currentCatalogThemeID = themeID;
    emit currentCatalogThemeIDChanged();
}

void SetListViewModel::setOwnedSetNumbers(const QSet<QString> &numbers)
{
    if (m_ownedSetNumbers == numbers)
        return;
    m_ownedSetNumbers = numbers;
    emit ownedSetNumbersChanged();
}

void SetListViewModel::refreshCatalog()
{
    if (m_catalogSearch)
        m_catalogSearch->cancelled = true;
    // The state is copied by value, because the pool task must not read the model.
    const std::optional<qint64> themeID = m_currentCatalogThemeID;
    const QString searchText = m_searchText;
    const QList<SortDescriptor> order = makeCatalogSortOrder();
    const QList<qint64> cachedIDs = m_themeNameCache.keys();
    const QSet<qint64> cached(cachedIDs.begin(), cachedIDs.end());
    // A list longer than catalogClearingThreshold is emptied while the new search runs.
    if (m_catalogResults.size() > size_t(catalogClearingThreshold))
        setCatalogResults({});

    auto search = std::make_shared<CatalogSearch>();
    m_catalogSearch = search;
    emit catalogSearchStarted();

    QPointer<SetListViewModel> self(this);
    m_environment.catalogPool.start(
        [self, search, catalogProvider = m_environment.catalog, themeID, searchText, order, cached] {
            // A search cancelled before it started does no catalog work.
            if (search->cancelled)
                return;
            SearchOutcome outcome = runCatalogSearch(catalogProvider, themeID, searchText, order, cached);
            QCoreApplication *application = QCoreApplication::instance();
            if (!application)
                return;
            // The queued call on the application object runs the step on the GUI thread; when the
            // application is already gone, the answer is dropped.
            QMetaObject::invokeMethod(
                application,
                [self, search, order, outcome = std::move(outcome)]() mutable {
                    // Runs on the GUI thread, where `self` and `cancelled` are only ever written.
                    if (!self)
                        return;
                    // The names are merged before the cancellation test: they stay valid even when
                    // the results are no longer wanted.
                    if (!outcome.themeNames.isEmpty())
                        self->mergeThemeNames(outcome.themeNames);
                    if (search->cancelled)
                        return;
                    // The sort may have changed while the search ran: the results arrive in the current one.
                    if (const QList<SortDescriptor> current = self->makeCatalogSortOrder(); !sameOrder(current, order))
                        sortCatalogResults(outcome.results, current);
                    // A search that finds nothing sends searchSelectedCatalogSet(nullopt) through
                    // setCatalogResults().
                    self->setCatalogResults(outcome.results);
                    emit self->catalogSearchFinished();
                },
                Qt::QueuedConnection);
        });
}

void SetListViewModel::scheduleCatalogRefresh()
{
    if (!isCatalogMode())
        return;
    // An empty text searches at once and stops any waiting timer. Any other text restarts the
    // timer, so only the last keystroke within the interval searches.
    if (m_searchText.isEmpty()) {
        m_debounceTimer->stop();
        refreshCatalog();
        return;
    }
    m_debounceTimer->start(m_debounceInterval);
}

void SetListViewModel::cancelScheduledCatalogRefresh()
{
    m_debounceTimer->stop();
}

bool SetListViewModel::isCatalogRefreshScheduled() const
{
    return m_debounceTimer->isActive();
}

void SetListViewModel::setCatalogDebounceInterval(std::chrono::milliseconds interval)
{
    // A timer that is already running keeps its old interval; the new one applies from the next
    // start.
    m_debounceInterval = interval;
}

QString SetListViewModel::themeName(qint64 themeID)
{
    if (const auto found = m_themeNameCache.constFind(themeID); found != m_themeNameCache.constEnd())
        return *found;
    // The set merges ids asked for twice. A look-up that is running takes these ids up when it
    // ends.
    m_themeIDsToLookUp.insert(themeID);
    if (!m_themeLookUp)
        lookUpThemeNames();
    return themeNamePlaceholder;
}

// Looks up the names of every id asked for and not cached, on the catalog pool; when they arrive, asks
// again for the ids asked for meanwhile. Only one look-up runs at a time.
void SetListViewModel::lookUpThemeNames()
{
    // The pending set is emptied here. When it is empty, no look-up is started and m_themeLookUp
    // stays as it was; the chained call finds it already reset.
    const QSet<qint64> ids = std::exchange(m_themeIDsToLookUp, {});
    if (ids.isEmpty())
        return;
    auto lookUp = std::make_shared<CatalogSearch>();
    m_themeLookUp = lookUp;
    QPointer<SetListViewModel> self(this);
    m_environment.catalogPool.start([self, lookUp, catalogProvider = m_environment.catalog, ids] {
        if (lookUp->cancelled)
            return;
        QHash<qint64, QString> names;
        const std::shared_ptr<RebrickableCatalog> catalog = catalogProvider();
        for (const qint64 id : ids) {
            // Without a catalog, every id is named with the placeholder, which is then cached like
            // a name.
            const auto theme = catalog ? catalog->lookupTheme(id) : std::nullopt;
            names.insert(id, theme ? theme->name : themeNamePlaceholder);
        }
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [self, lookUp, names = std::move(names)] {
                // GUI thread: `self` and `cancelled` are only written here.
                if (!self || lookUp->cancelled)
                    return;
                // Reset before the next look-up, so that lookUpThemeNames() and themeName() can
                // start one.
                self->m_themeLookUp.reset();
                // Names cached meanwhile (by a search) stay.
                QHash<qint64, QString> missing;
                for (auto it = names.constBegin(); it != names.constEnd(); ++it)
                    if (!self->m_themeNameCache.contains(it.key()))
                        missing.insert(it.key(), it.value());
                self->mergeThemeNames(missing);
                self->lookUpThemeNames();
            },
            Qt::QueuedConnection);
    });
}

// Adds new ids, overwrites names that differ and emits once, only when something changed. A
// search's names are merged as they come, while a look-up passes only the ids not cached yet.
void SetListViewModel::mergeThemeNames(const QHash<qint64, QString> &names)
{
    bool changed = false;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        auto existing = m_themeNameCache.find(it.key());
        if (existing != m_themeNameCache.end() && *existing == it.value())
            continue;
        m_themeNameCache.insert(it.key(), it.value());
        changed = true;
    }
    if (changed)
        emit themeNameCacheChanged();
}

} // namespace Kestrova
