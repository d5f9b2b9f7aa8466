#pragma once

#include "Services/Catalog/RebrickableCatalog.h"
#include "Store/FetchRequest.h"
#include "Store/SortDescriptor.h"
#include "ViewModels/SidebarItem.h"
#include "ViewModels/ViewModelEnvironment.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace Kestrova {

class ObjectID;
class OwnedSetsModel;
class SidebarViewModel;

// The middle column of one main window: the search text, the sort settings of the collection list and of
// the catalog browser (remembered in the settings), grid or table, and the catalog browser's results.
// One per window, owned by the window. GUI thread only, except the catalog reads (the search and the
// theme-name look-ups), which run on the environment's catalog pool and write their results back on the
// GUI thread.
//
// Sort orders are lists of key-path comparators (SortDescriptor): over BrickSet for the collection
// ("catalogSet.name", "catalogSet.setNumber", "catalogSet.year", "catalogSet.pieceCount", "dateAdded",
// "overallCondition") and over catalog results for the catalog ("name", "setNum", "year", "numParts").
// Writing a sort order maps its first comparator back to a sort column and direction.
//
// Every property notifies only when its value changed; the five settings properties write their key on
// every assignment.
class SetListViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(SortColumn collectionSortColumn READ collectionSortColumn WRITE setCollectionSortColumn NOTIFY
            collectionSortColumnChanged)
    Q_PROPERTY(bool collectionSortAscending READ collectionSortAscending WRITE setCollectionSortAscending NOTIFY
            collectionSortAscendingChanged)
    Q_PROPERTY(
        SortColumn catalogSortColumn READ catalogSortColumn WRITE setCatalogSortColumn NOTIFY catalogSortColumnChanged)
    Q_PROPERTY(bool catalogSortAscending READ catalogSortAscending WRITE setCatalogSortAscending NOTIFY
            catalogSortAscendingChanged)
    Q_PROPERTY(bool isGridView READ isGridView WRITE setGridView NOTIFY isGridViewChanged)
    Q_PROPERTY(bool catalogMode READ isCatalogMode NOTIFY sidebarItemChanged)

public:
    // Stored in the settings as its raw value ("name", "setNumber", ...).
    enum class SortColumn { name, setNumber, year, pieces, dateAdded, condition, value };
    Q_ENUM(SortColumn)

    using CatalogSetResult = RebrickableCatalog::CatalogSetResult;

    // Sets per catalog search, with or without a theme.
    static constexpr int catalogResultLimit = 1000;
    // A result list longer than this is emptied when a new search starts.
    static constexpr int catalogClearingThreshold = 200;
    // The pause after the last change of the search text before the catalog is searched.
    static constexpr std::chrono::milliseconds defaultCatalogDebounce { 200 };
    // The name of a theme the catalog does not know (one em dash).
    static inline const QString themeNamePlaceholder = QStringLiteral("\u2014");

    static QString rawValue(SortColumn column);
    static std::optional<SortColumn> sortColumnFromRawValue(const QString &raw);

    // Reads the settings; a missing Boolean or an unknown column takes its default (collection: name,
    // ascending; catalog: year, descending; grid on). Then assigns both comparator lists, which may
    // rewrite a column that no comparator list can express ("value" becomes "name"; a catalog
    // "dateAdded", "condition" or "value" becomes "year" descending).
    explicit SetListViewModel(const ViewModelEnvironment &environment, QObject *parent = nullptr);
    ~SetListViewModel() override;

    const QString &searchText() const { return m_searchText; }
    // In catalog mode a change of the text also schedules a catalog search (scheduleCatalogRefresh()).
    void setSearchText(const QString &text);
    // Asks the list to move keyboard focus into its search field (searchFocusRequested).
    void requestSearchFocus() { emit searchFocusRequested(); }

    SortColumn collectionSortColumn() const { return m_collectionSortColumn; }
    void setCollectionSortColumn(SortColumn column);
    bool collectionSortAscending() const { return m_collectionSortAscending; }
    void setCollectionSortAscending(bool ascending);
    SortColumn catalogSortColumn() const { return m_catalogSortColumn; }
    void setCatalogSortColumn(SortColumn column);
    bool catalogSortAscending() const { return m_catalogSortAscending; }
    void setCatalogSortAscending(bool ascending);
    bool isGridView() const { return m_isGridView; }
    void setGridView(bool grid);

    // The collection table's sort order. Writing it derives the column and direction from the first
    // comparator (any other key path gives name, ascending) and stores them when they differ.
    const QList<SortDescriptor> &collectionSortOrder() const { return m_collectionSortOrder; }
    void setCollectionSortOrder(const QList<SortDescriptor> &order);
    // The comparators of the current collection column and direction (not assigned).
    QList<SortDescriptor> makeCollectionSortOrder() const;

    // The catalog table's sort order. Writing it derives the column and direction likewise and, when they
    // changed, stores them and re-sorts the shown results.
    const QList<SortDescriptor> &catalogSortOrder() const { return m_catalogSortOrder; }
    void setCatalogSortOrder(const QList<SortDescriptor> &order);
    QList<SortDescriptor> makeCatalogSortOrder() const;
    // Stable sort of catalog results by a comparator list: texts in localized standard order (numbers
    // inside texts by value, case-insensitive), numbers numerically.
    static void sortCatalogResults(std::vector<CatalogSetResult> &results, const QList<SortDescriptor> &order);

    // The owned copies of a sidebar item: "isTrashed == YES" for the trash, else "isTrashed == NO" and the
    // item's smart-list condition; for a collection item (or none) one more condition per search word
    // (the set's name or number contains the word, case- and diacritic-insensitively, or, for a year word,
    // the set's year is that year). Sorted by sortDescriptors(). `now` anchors the date conditions (its
    // time zone decides calendar days).
    FetchRequest fetchRequest(
        const std::optional<SidebarItem> &item, const QDateTime &now = QDateTime::currentDateTime()) const;
    // The store sort of the collection column and direction (value sorts as name).
    QList<SortDescriptor> sortDescriptors() const;

    // The sidebar item the list shows, followed from the window's sidebar: a catalog theme sets
    // currentCatalogThemeID to its id, every other item clears it; leaving the catalog cancels a waiting
    // search. Neither triggers a search.
    const std::optional<SidebarItem> &sidebarItem() const { return m_sidebarItem; }
    void setSidebarItem(const std::optional<SidebarItem> &item);
    // Follows the sidebar's selection now and on every change. A window calls this when it is built, so
    // that a restored catalog theme is the scope of the first catalog search.
    void followSidebar(SidebarViewModel &sidebar);
    bool isCatalogMode() const { return m_sidebarItem && m_sidebarItem->isCatalogItem(); }

    // Catalog browser state.
    const std::vector<CatalogSetResult> &catalogResults() const { return m_catalogResults; }
    void setCatalogResults(const std::vector<CatalogSetResult> &results);
    const std::optional<qint64> &currentCatalogThemeID() const { return m_currentCatalogThemeID; }
    void setCurrentCatalogThemeID(const std::optional<qint64> &themeID);
    // Set numbers of the owned copies (not in the trash) that the list fetched; the catalog marks them.
    const QSet<QString> &ownedSetNumbers() const { return m_ownedSetNumbers; }
    void setOwnedSetNumbers(const QSet<QString> &numbers);

    // Cancels the running search and starts a new one for the current theme and search text on a worker;
    // returns at once. A list of more than 200 results is emptied first. With a theme: the theme's sets and
    // its descendants'; without: all sets, plus the exact set number for a single set-number-like word.
    // The results are sorted by the catalog sort order; a cancelled search writes nothing.
    void refreshCatalog();
    // The debounced search of the list in catalog mode: with an empty search text a search starts at once;
    // otherwise after the debounce interval without a further call. Outside catalog mode nothing happens.
    void scheduleCatalogRefresh();
    // Drops a waiting debounced search (a running one goes on).
    void cancelScheduledCatalogRefresh();
    bool isCatalogRefreshScheduled() const;
    std::chrono::milliseconds catalogDebounceInterval() const { return m_debounceInterval; }
    void setCatalogDebounceInterval(std::chrono::milliseconds interval);

    // A search with a single result selects it. In catalog mode, whenever the results change to a single
    // set other than the single one shown before, that set is selected when the search text is not empty
    // (searchSelectedCatalogSet with the set); no result clears the catalog selection (with none); several
    // results leave the selection as it is. Otherwise, after each new non-empty search text, a
    // single copy left in `results` (the list's owned copies, refetched on the text change) is selected
    // (searchSelectedOwnedCopy). The window binds both signals to its selection. `results` is not owned.
    void setOwnedResults(const OwnedSetsModel *results);

    // A theme's name from the cache. An id the cache does not hold answers "—" for now and is looked up in
    // the catalog on the catalog pool (one look-up for every id asked for meanwhile); its name ("—" when
    // unknown or no catalog) is then cached and themeNameCacheChanged tells the views to ask again. Never
    // reads the catalog on the calling thread. The cache only grows.
    QString themeName(qint64 themeID);
    const QHash<qint64, QString> &themeNameCache() const { return m_themeNameCache; }
    void mergeThemeNames(const QHash<qint64, QString> &names);

signals:
    void searchTextChanged();
    // The list shown should move keyboard focus into its search field.
    void searchFocusRequested();
    void collectionSortColumnChanged();
    void collectionSortAscendingChanged();
    void catalogSortColumnChanged();
    void catalogSortAscendingChanged();
    void isGridViewChanged();
    void collectionSortOrderChanged();
    void catalogSortOrderChanged();
    void sidebarItemChanged();
    void catalogResultsChanged();
    void currentCatalogThemeIDChanged();
    void ownedSetNumbersChanged();
    void themeNameCacheChanged();
    // A catalog search started (refreshCatalog), and a search delivered its results.
    void catalogSearchStarted();
    void catalogSearchFinished();
    // What a search with a single result selects (see setOwnedResults()).
    void searchSelectedCatalogSet(const std::optional<Kestrova::RebrickableCatalog::CatalogSetResult> &set);
    void searchSelectedOwnedCopy(const Kestrova::ObjectID &copy);

private:
    struct CatalogSearch;
    void lookUpThemeNames();

    ViewModelEnvironment m_environment;

    QString m_searchText;
    SortColumn m_collectionSortColumn = SortColumn::name;
    bool m_collectionSortAscending = true;
    SortColumn m_catalogSortColumn = SortColumn::year;
    bool m_catalogSortAscending = false;
    QList<SortDescriptor> m_collectionSortOrder;
    QList<SortDescriptor> m_catalogSortOrder;
    bool m_isGridView = true;
    std::optional<SidebarItem> m_sidebarItem;
    std::vector<CatalogSetResult> m_catalogResults;
    std::optional<qint64> m_currentCatalogThemeID;
    std::shared_ptr<CatalogSearch> m_catalogSearch; // the most recent search
    QHash<qint64, QString> m_themeNameCache;
    QSet<qint64> m_themeIDsToLookUp; // asked for, not cached, not yet handed to a look-up
    std::shared_ptr<CatalogSearch> m_themeLookUp; // the look-up under way, or null
    QSet<QString> m_ownedSetNumbers;
    std::chrono::milliseconds m_debounceInterval = defaultCatalogDebounce;
    QTimer *m_debounceTimer;
    QPointer<const OwnedSetsModel> m_ownedResults;
};

} // namespace Kestrova
