/*
 * Drives the set list view end to end through its widgets and checks what the view model, the
 * window's selection, the stored settings and the detail pane make of each step. Covered: the
 * grid/table picker, the collection filter, the delayed catalog search, header-click sorting,
 * which row stays highlighted as rows change, the empty states, the cell drawing and the
 * accessible tile texts. Each test stores its copies and settings first and then calls open, so
 * the new window starts from them. Later changes go through save and drainEvents, or through
 * waitUntil when the catalog answers on a background pool.
 */
#include "Views/ViewTestSupport.h"

#include "Store/PendingChanges.h"
#include "ViewModels/CatalogResultsModel.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "ViewModels/InventoryViewModel.h"
#include "ViewModels/OwnedSetsModel.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/Symbols.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Detail/Inventory/InventoryEditor.h"
#include "Views/Detail/Inventory/InventoryTab.h"
#include "Views/Detail/SetDetailView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"
#include "Views/SetList/SetTableView.h"

#include "QtPrinters.h"

#include <QAction>
#include <QCollator>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QThreadPool>
#include <QToolButton>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;
using Page = SetListView::Page;

// Fixture that builds one window per open call and reaches the content view's list, view model and
// selection through it. Every accessor dereferences m_window, so open must run before any of them.
class SetListViewTest : public ViewFixture
{
protected:
    // Builds a fresh window, selects the sidebar item through the sidebar view model, as a click
    // would, and drains events so the list has settled before the first assertion. A second call
    // replaces m_window, which is how a restart is imitated.
    void open(const SidebarItem &item)
    {
        m_window = makeWindow();
        content().sidebarViewModel().setSelectedItem(item);
        drainEvents();
    }

    // The accessors below chain through the content view on every call rather than caching
    // pointers, so they follow m_window after a later open.
    ContentView &content() { return *m_window->contentView(); }
    SetListView &list() { return *content().setListView(); }
    SetListViewModel &viewModel() { return content().listViewModel(); }
    WindowSelection &selection() { return content().selection(); }

    // Catalog results arrive asynchronously, so this polls until at least one result is present.
    // It returns false if waitUntil gives up, and callers ASSERT on it so a test stops instead of
    // checking an empty list.
    bool waitForResults()
    {
        return waitUntil([&] { return !viewModel().catalogResults().empty(); });
    }

    // Stays null until open runs; every accessor above dereferences it without a check.
    MainWindow *m_window = nullptr;
};

// An empty collection shows the same empty page whichever presentation the picker holds.
TEST_F(SetListViewTest, EmptyCollectionShowsItsEmptyStateInBothPresentations)
{
    open(SidebarItem(Kind::allSets));
    // Flips the stored presentation both ways; the page stays collectionEmpty in each, so the
    // empty state takes precedence over grid and table.
    for (bool grid : { true, false }) {
        viewModel().setGridView(grid);
        EXPECT_EQ(list().page(), Page::collectionEmpty);
        EXPECT_EQ(list().emptyState()->title(), qtTrId("setList.noSets.title"));
        EXPECT_EQ(list().emptyState()->symbolName(), QStringLiteral("square.grid.2x2.fill"));
    }
    // The collection's prompt; the catalog shows its own prompt, checked in the picker test below.
    EXPECT_EQ(list().searchField()->placeholderText(), qtTrId("setList.filter.prompt"));
}

// One copy makes the collection non-empty, so the picker's choice shows as a grid or table page
// instead of the empty page.
TEST_F(SetListViewTest, PickerSwitchesBothListsAndIsRemembered)
{
    copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    open(SidebarItem(Kind::allSets));
    EXPECT_EQ(list().page(), Page::collectionGrid);
    EXPECT_EQ(Symbols::symbolOf(list().gridButton()), QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(Symbols::symbolOf(list().listButton()), QStringLiteral("list.bullet"));
    list().listButton()->click();
    EXPECT_EQ(list().page(), Page::collectionTable);
    // Clicking the list button writes false under collectionIsGridView, which is what a later
    // window reads at open.
    EXPECT_EQ(Settings::shared().value(SettingKeys::collectionIsGridView.name).toBool(), false);

    // The catalog opens as a table without being told: the choice made in the collection carries
    // over to the catalog list.
    content().sidebarViewModel().setSelectedItem(SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForResults());
    EXPECT_EQ(list().page(), Page::catalogTable);
    // And the grid button, pressed while the catalog shows, switches the catalog page back to its
    // grid.
    list().gridButton()->click();
    EXPECT_EQ(list().page(), Page::catalogGrid);
    EXPECT_EQ(list().searchField()->placeholderText(), qtTrId("catalog.search.prompt"));
}

// Filtering the collection down to one row makes that row's copy the window's selection.
TEST_F(SetListViewTest, ASearchLeavingOneSetSelectsItsCopy)
{
    BrickSet *police = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    copyOf(catalogSet(QStringLiteral("60215-1"), QStringLiteral("Fire Station")));
    save();
    open(SidebarItem(Kind::allSets));
    ASSERT_EQ(list().ownedModel()->rowCount(), 2);
    // The collection filter applies while the keys are typed: the row count is checked without
    // waiting or draining events.
    QTest::keyClicks(list().searchField(), QStringLiteral("police"));
    EXPECT_EQ(list().ownedModel()->rowCount(), 1);
    // Police is the one row left after the filter, and its copy becomes the selection.
    EXPECT_EQ(selection().ownedCopy().objectID(), std::optional<ObjectID>(police->objectID()));
    // Clearing the search keeps the selection.
    list().searchField()->clear();
    EXPECT_EQ(list().ownedModel()->rowCount(), 2);
    EXPECT_EQ(selection().ownedCopy().objectID(), std::optional<ObjectID>(police->objectID()));
}

// Typing searches once, 0.2 s after the last key; emptying the field searches at once.
TEST_F(SetListViewTest, CatalogSearchWaitsForTypingToStop)
{
    open(SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForResults());
    // The spy is attached before typing so every search start, including the one caused by
    // clearing the field, is counted.
    QSignalSpy started(&viewModel(), &SetListViewModel::catalogSearchStarted);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClicks(list().searchField(), QStringLiteral("castle"));
    EXPECT_EQ(started.count(), 0); // no event loop has run yet: nothing may have started
    // Exactly one start, not one per key: the six keystrokes of "castle" collapse into one search.
    ASSERT_TRUE(waitUntil([&] { return started.count() == 1; }));
    // Accepts 190 ms, 10 ms under the 0.2 s delay, as the lower bound for when the search began.
    EXPECT_GE(clock.elapsed(), 190);
    // Three is the number of catalog sets the test catalog matches for "castle".
    ASSERT_TRUE(waitUntil([&] { return viewModel().catalogResults().size() == 3; }));
    // Waits well past another 0.2 s to show that no late second search follows the first.
    QTest::qWait(300);
    EXPECT_EQ(started.count(), 1);

    // Clearing the field starts a search synchronously: the count is read with no wait or event
    // loop in between.
    list().searchField()->clear();
    EXPECT_EQ(started.count(), 2);
}

// A search typed as a bare set number finds the "-1" set and, being the only result, selects it
// and opens its catalog detail.
TEST_F(SetListViewTest, ASetNumberFindsItsSetAndSelectsIt)
{
    open(SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForResults());
    // setText changes the field in one step, so the delay timer starts once rather than per key.
    list().searchField()->setText(QStringLiteral("6080"));
    ASSERT_TRUE(waitUntil([&] { return viewModel().catalogResults().size() == 1; }));
    EXPECT_EQ(viewModel().catalogResults().front().setNum, QStringLiteral("6080-1"));
    ASSERT_TRUE(selection().catalogSet().has_value());
    EXPECT_EQ(selection().catalogSet()->setNum, QStringLiteral("6080-1"));
    // The single result also drives the detail pane to the catalog set detail.
    EXPECT_EQ(content().detailKind(), ContentView::DetailKind::catalogSetDetail);

    // Another search with a single result moves the selection and the detail to its set.
    list().searchField()->setText(QStringLiteral("60246"));
    ASSERT_TRUE(waitUntil([&] {
        return viewModel().catalogResults().size() == 1
            && viewModel().catalogResults().front().setNum == QStringLiteral("60246-1");
    }));
    // Lets queued selection and detail updates run after the results arrive, before they are
    // checked.
    drainEvents();
    ASSERT_TRUE(selection().catalogSet().has_value());
    EXPECT_EQ(selection().catalogSet()->setNum, QStringLiteral("60246-1"));
    // The catalog set detail must exist before it is dereferenced on the next line.
    ASSERT_TRUE(content().catalogSetDetail());
    EXPECT_EQ(content().catalogSetDetail()->catalogSet().setNum, QStringLiteral("60246-1"));

    // No result: the catalog selection goes, and the empty state names the search.
    list().searchField()->setText(QStringLiteral("zzzz"));
    // With no results, any earlier catalog selection is cleared rather than kept on a set that is
    // no longer listed.
    ASSERT_TRUE(waitUntil([&] { return viewModel().catalogResults().empty(); }));
    EXPECT_FALSE(selection().catalogSet().has_value());
    EXPECT_EQ(list().page(), Page::catalogEmpty);
    EXPECT_EQ(list().emptyState()->symbolName(), QStringLiteral("magnifyingglass"));
    // The empty state repeats the search text in its description.
    EXPECT_TRUE(list().emptyState()->description().contains(QStringLiteral("zzzz")));
}

// The stored sort shows in the header, and switching sorting on does not write over it.
TEST_F(SetListViewTest, TableHeadersShowTheStoredSortWithoutOverwritingIt)
{
    // Settings are stored before open so the window reads them; the collection and the catalog
    // keep separate sort keys.
    Settings::shared().setValue(SettingKeys::collectionSortColumn.name, QStringLiteral("year"));
    Settings::shared().setValue(SettingKeys::collectionSortAscending.name, true);
    Settings::shared().setValue(SettingKeys::catalogSortColumn.name, QStringLiteral("pieces"));
    Settings::shared().setValue(SettingKeys::catalogSortAscending.name, true);
    // Shows the table, whose header carries the sort indicator being checked.
    Settings::shared().setValue(SettingKeys::collectionIsGridView.name, false);
    // Years 2020 and 1984: with year ascending, King's Castle (1984) must be the first row.
    copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"), 2020));
    copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), 1984));
    save();
    open(SidebarItem(Kind::allSets));

    QHeaderView *owned = list().ownedTable()->horizontalHeader();
    // Enabling sorting on a table sorts by the header's current indicator; the checks below show
    // this read the stored sort rather than replacing it with a default.
    EXPECT_TRUE(list().ownedTable()->isSortingEnabled());
    EXPECT_EQ(owned->sortIndicatorSection(), int(OwnedSetsModel::yearColumn));
    EXPECT_EQ(owned->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(viewModel().collectionSortColumn(), SetListViewModel::SortColumn::year);
    // The stored column is still "year" after the table was set up.
    EXPECT_EQ(Settings::shared().string(SettingKeys::collectionSortColumn.name), QStringLiteral("year"));
    EXPECT_EQ(
        list().ownedModel()->index(0, OwnedSetsModel::nameColumn).data().toString(), QStringLiteral("King's Castle"));

    // A column that cannot sort changes nothing; the year column flips the direction.
    QTest::mouseClick(owned->viewport(), Qt::LeftButton, {},
        QPoint(owned->sectionViewportPosition(OwnedSetsModel::themeColumn) + 10, owned->height() / 2));
    // The indicator stays on year and the view model's column is unchanged, so the theme click was
    // ignored.
    EXPECT_EQ(owned->sortIndicatorSection(), int(OwnedSetsModel::yearColumn));
    EXPECT_EQ(viewModel().collectionSortColumn(), SetListViewModel::SortColumn::year);
    // A second click on the already sorted year column flips it to descending.
    QTest::mouseClick(owned->viewport(), Qt::LeftButton, {},
        QPoint(owned->sectionViewportPosition(OwnedSetsModel::yearColumn) + 10, owned->height() / 2));
    EXPECT_FALSE(viewModel().collectionSortAscending());
    // The flipped direction is written to the settings at once.
    EXPECT_EQ(Settings::shared().value(SettingKeys::collectionSortAscending.name).toBool(), false);
    // Descending by year puts Police Station (2020) above King's Castle (1984).
    EXPECT_EQ(
        list().ownedModel()->index(0, OwnedSetsModel::nameColumn).data().toString(), QStringLiteral("Police Station"));
    saveScreenshot(m_window, QStringLiteral("collection-table"));

    // The catalog header shows the catalog's own stored sort, pieces ascending, independent of the
    // collection's.
    content().sidebarViewModel().setSelectedItem(SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForResults());
    QHeaderView *catalog = list().catalogTable()->horizontalHeader();
    EXPECT_EQ(catalog->sortIndicatorSection(), int(CatalogResultsModel::piecesColumn));
    EXPECT_EQ(catalog->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(viewModel().catalogSortColumn(), SetListViewModel::SortColumn::pieces);
    EXPECT_EQ(viewModel().catalogResults().front().setNum, QStringLiteral("606-1")); // 90 pieces
}

// Each click on a catalog header sorts at once and moves the arrow with the rows: a new column first sorts
// ascending, a second click on it descending; a column that cannot sort changes nothing.
TEST_F(SetListViewTest, CatalogHeaderClicksSortAndMoveTheArrowTogether)
{
    // The picker's choice is shared, so storing false here also opens the catalog as a table.
    Settings::shared().setValue(SettingKeys::collectionIsGridView.name, false);
    open(SidebarItem(Kind::catalogAll));
    // More than two results so that ascending and descending orders of names can differ visibly.
    ASSERT_TRUE(waitUntil([&] { return viewModel().catalogResults().size() > 2; }));
    ASSERT_EQ(list().page(), Page::catalogTable);
    QHeaderView *header = list().catalogTable()->horizontalHeader();
    // Clicks 10 pixels into a section's visible start at the header's vertical middle, so the
    // click hits that section.
    auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    // Reads the name column top to bottom, in the order the model currently presents the rows.
    auto names = [&] {
        QStringList shown;
        for (int row = 0; row < list().catalogModel()->rowCount(); ++row)
            shown << list().catalogModel()->index(row, CatalogResultsModel::nameColumn).data().toString();
        return shown;
    };
    // Sorts the names currently shown with a numeric, case-insensitive collator; a match with
    // names() proves the rows are in that order without hard-coding the catalog's contents.
    // Descending swaps the arguments to compare.
    auto sortedNames = [&](bool ascending) {
        QStringList expected = names();
        QCollator collator;
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
            return ascending ? collator.compare(a, b) < 0 : collator.compare(b, a) < 0;
        });
        return expected;
    };

    // One header click and what must follow it: the column clicked, where the indicator must then
    // be, its direction, and the stored column key.
    struct Step
    {
        int column;
        int shownColumn;
        Qt::SortOrder order;
        const char *stored;
    };
    // The trace: name goes ascending, then descending; theme cannot sort, so name descending
    // stays; pieces, a new column, starts ascending; name, new again, starts ascending again.
    const Step steps[] = {
        { CatalogResultsModel::nameColumn, CatalogResultsModel::nameColumn, Qt::AscendingOrder, "name" },
        { CatalogResultsModel::nameColumn, CatalogResultsModel::nameColumn, Qt::DescendingOrder, "name" },
        { CatalogResultsModel::themeColumn, CatalogResultsModel::nameColumn, Qt::DescendingOrder, "name" },
        { CatalogResultsModel::piecesColumn, CatalogResultsModel::piecesColumn, Qt::AscendingOrder, "pieces" },
        { CatalogResultsModel::nameColumn, CatalogResultsModel::nameColumn, Qt::AscendingOrder, "name" },
    };
    for (const Step &step : steps) {
        // Tags any failure with the clicked column, since the same column appears in several
        // steps.
        SCOPED_TRACE(step.column);
        clickHeader(step.column);
        EXPECT_EQ(header->sortIndicatorSection(), step.shownColumn);
        EXPECT_EQ(header->sortIndicatorOrder(), step.order);
        EXPECT_EQ(Settings::shared().string(SettingKeys::catalogSortColumn.name), QLatin1String(step.stored));
        // The view model's direction must agree with the arrow after every click, including the
        // ignored one.
        EXPECT_EQ(viewModel().catalogSortAscending(), step.order == Qt::AscendingOrder);
        // Only name steps compare row order, because sortedNames orders by name alone.
        if (step.shownColumn == CatalogResultsModel::nameColumn) {
            EXPECT_EQ(names(), sortedNames(step.order == Qt::AscendingOrder));
        }
    }
}

// Every click on a sortable header of the collection table sorts as the arrow then shows: the arrow goes to
// that column at once, each further click flips the direction, and the stored sort and the rows follow it.
// The sort survives a restart.
TEST_F(SetListViewTest, CollectionHeaderClicksFlipTheSortEveryTime)
{
    Settings::shared().setValue(SettingKeys::collectionIsGridView.name, false);
    // Dates are offset from three days ago by 0 to 2 days, so all are in the past and their order
    // is fixed.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-3);
    // Three sets that differ in every sortable column, each first under another column or direction.
    auto add = [&](const char *number, const char *name, int year, int pieces, const char *condition, int day) {
        BrickSet *copy = copyOf(catalogSet(QLatin1String(number), QLatin1String(name), year, pieces));
        if (condition)
            copy->setOverallCondition(QLatin1String(condition));
        copy->setDateAdded(start.addDays(day));
    };
    // The data give one first row per column and direction, e.g. pieces 300/100/200 puts Bravo
    // first ascending and Alpha first descending; for condition, none (Bravo) comes first and used
    // (Alpha) last.
    add("10001-1", "Alpha", 1990, 300, "used", 2);
    add("20002-1", "Bravo", 2000, 100, nullptr, 0);
    add("30003-1", "Charlie", 2010, 200, "new", 1);
    save();
    open(SidebarItem(Kind::allSets));
    // A wide window keeps every section inside the header's viewport, which the ASSERT_LT below
    // depends on.
    m_window->resize(1600, 1000);
    drainEvents();
    ASSERT_EQ(list().page(), Page::collectionTable);

    // Re-read after each click instead of holding one header pointer through the sort.
    auto header = [&] { return list().ownedTable()->horizontalHeader(); };
    auto firstName = [&] { return list().ownedModel()->index(0, OwnedSetsModel::nameColumn).data().toString(); };
    struct Column
    {
        int column;
        const char *stored;
        const char *firstAscending;
        const char *firstDescending;
    };
    const Column columns[] = {
        { OwnedSetsModel::conditionColumn, "condition", "Bravo", "Alpha" },
        { OwnedSetsModel::nameColumn, "name", "Alpha", "Charlie" },
        { OwnedSetsModel::addedColumn, "dateAdded", "Bravo", "Alpha" },
        { OwnedSetsModel::setNumberColumn, "setNumber", "Alpha", "Charlie" },
        { OwnedSetsModel::piecesColumn, "pieces", "Bravo", "Alpha" },
        { OwnedSetsModel::yearColumn, "year", "Alpha", "Charlie" },
    };
    for (const Column &column : columns) {
        // The direction after this column's previous click; empty on the first click, so the first
        // direction a new column takes is not fixed here.
        std::optional<Qt::SortOrder> previous;
        // Five clicks per column: each must flip the direction of the one before.
        for (int click = 1; click <= 5; ++click) {
            SCOPED_TRACE(testing::Message() << column.stored << ", click " << click);
            QHeaderView *shown = header();
            const int x = shown->sectionViewportPosition(column.column) + 10;
            // A section scrolled beyond the viewport would take the click elsewhere, so the test
            // stops here instead.
            ASSERT_LT(x, shown->viewport()->width());
            QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, QPoint(x, shown->height() / 2));
            drainEvents();
            shown = header();
            // The expectations are taken from the stored direction, so this holds whichever
            // direction a newly clicked column begins with.
            const bool ascending = Settings::shared().value(SettingKeys::collectionSortAscending.name).toBool();
            EXPECT_EQ(Settings::shared().string(SettingKeys::collectionSortColumn.name), QLatin1String(column.stored));
            EXPECT_EQ(viewModel().collectionSortAscending(), ascending);
            EXPECT_EQ(shown->sortIndicatorSection(), column.column);
            EXPECT_EQ(shown->sortIndicatorOrder(), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            if (previous) {
                // Every click after the first on the same column reverses the arrow.
                EXPECT_NE(shown->sortIndicatorOrder(), *previous);
            }
            previous = shown->sortIndicatorOrder();
            // The first row must match the direction just stored, e.g. year descending shows
            // Charlie (2010).
            EXPECT_EQ(firstName(), QLatin1String(ascending ? column.firstAscending : column.firstDescending));
        }
    }

    // A new window (as after a restart) shows the last sort and lists the rows in it.
    const bool ascending = Settings::shared().value(SettingKeys::collectionSortAscending.name).toBool();
    // Replaces m_window with a new window built from the stored settings alone.
    open(SidebarItem(Kind::allSets));
    // Year is the last entry in columns, so the restored indicator sits there.
    EXPECT_EQ(header()->sortIndicatorSection(), int(OwnedSetsModel::yearColumn));
    EXPECT_EQ(header()->sortIndicatorOrder(), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    EXPECT_EQ(firstName(), QLatin1String(ascending ? "Alpha" : "Charlie"));
}

// Records every item-view cell the style draws with a text, by the cell's rectangle.
class CellTextRecorder : public QProxyStyle
{
public:
    // Records only item-view cells the style is asked to draw with non-empty text, then draws as
    // usual, so the table looks the same. Text a delegate paints itself never passes through here
    // and is not recorded.
    void drawControl(
        ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem)
            if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
                item && !item->text.isEmpty())
                texts.append({ item->rect, item->text });
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Returns every recorded text whose rectangle overlaps the cell, including texts from each
    // repaint since the style was installed.
    QStringList textsIn(const QRect &cell) const
    {
        QStringList found;
        for (const auto &[rect, text] : texts)
            if (rect.intersects(cell))
                found << text;
        return found;
    }

    // Mutable because drawControl is const; it is never cleared, so it grows with every paint.
    mutable QList<QPair<QRect, QString>> texts;
};

// The condition badge is the only text of its cell: the style draws no plain copy of it underneath (nor of a
// name beside its favourite star). A copy without a known condition shows one plain "-".
TEST_F(SetListViewTest, TheConditionBadgeIsDrawnWithoutPlainTextUnderIt)
{
    Settings::shared().setValue(SettingKeys::collectionIsGridView.name, false);
    BrickSet *police = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    // Police gets a known condition and a favourite star; the castle copy gets neither, giving one
    // row of each kind.
    police->setOverallCondition(QStringLiteral("used"));
    police->setIsFavorite(true);
    copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle")));
    save();
    open(SidebarItem(Kind::allSets));
    ASSERT_EQ(list().page(), Page::collectionTable);
    SetTableView *table = list().ownedTable();
    // The recorder is owned here; installing it as a widget style does not hand it over.
    auto recorder = std::make_unique<CellTextRecorder>();
    table->setStyle(recorder.get());
    // The guard is declared after the recorder, so it is destroyed first and removes the style
    // while the recorder still exists.
    const auto restoreStyle = qScopeGuard([&] { table->setStyle(nullptr); });
    OwnedSetsModel *model = list().ownedModel();
    ASSERT_EQ(model->rowCount(), 2);
    // Row order is not fixed here, so the row holding Police Station is found by its name.
    const int usedRow
        = model->index(0, OwnedSetsModel::nameColumn).data().toString() == QStringLiteral("Police Station") ? 0 : 1;
    // The name and condition columns side by side in view.
    for (int column : { int(OwnedSetsModel::thumbnailColumn), int(OwnedSetsModel::setNumberColumn),
             int(OwnedSetsModel::themeColumn), int(OwnedSetsModel::yearColumn), int(OwnedSetsModel::piecesColumn) })
        table->horizontalHeader()->hideSection(column);
    table->horizontalHeader()->resizeSection(OwnedSetsModel::nameColumn, 180);
    table->horizontalHeader()->resizeSection(OwnedSetsModel::conditionColumn, 120);
    // Paints synchronously, so the recorder holds this frame's cells before they are inspected.
    table->viewport()->repaint();

    const QRect usedCell = table->visualRect(model->index(usedRow, OwnedSetsModel::conditionColumn));
    const QRect unknownCell = table->visualRect(model->index(1 - usedRow, OwnedSetsModel::conditionColumn));
    // The unknown row's cell must be visible, or its missing "-" would prove nothing.
    ASSERT_TRUE(table->viewport()->rect().contains(unknownCell));
    // No recorded text in the badge cell: the badge is drawn without the style also drawing the
    // word under it.
    EXPECT_EQ(recorder->textsIn(usedCell), QStringList());
    // A copy without a condition has exactly one "-", drawn through the style.
    EXPECT_EQ(recorder->textsIn(unknownCell), QStringList { QStringLiteral("-") });
    // A name with the favourite star is drawn by the delegate alone too; a plain name by the style, once.
    EXPECT_EQ(recorder->textsIn(table->visualRect(model->index(usedRow, OwnedSetsModel::nameColumn))), QStringList());
    EXPECT_EQ(recorder->textsIn(table->visualRect(model->index(1 - usedRow, OwnedSetsModel::nameColumn))),
        QStringList { QStringLiteral("King's Castle") });
}

// On a selected row the "Used" badge (blue, like the highlight) is drawn in the highlight's text colour, so
// it stays readable.
TEST_F(SetListViewTest, TheUsedBadgeStaysReadableOnASelectedRow)
{
    Settings::shared().setValue(SettingKeys::collectionIsGridView.name, false);
    // One used copy is enough: the check is on the colours of a single selected row.
    BrickSet *police = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    police->setOverallCondition(QStringLiteral("used"));
    save();
    open(SidebarItem(Kind::allSets));
    SetTableView *table = list().ownedTable();
    OwnedSetsModel *model = list().ownedModel();
    ASSERT_EQ(model->rowCount(), 1);
    // Wide enough that the badge's word is drawn whole within the cell.
    table->horizontalHeader()->resizeSection(OwnedSetsModel::conditionColumn, 120);
    // Selecting the row paints it with the highlight, which is where the badge could blend in.
    table->selectRow(0);
    drainEvents();
    const QRect cell = table->visualRect(model->index(0, OwnedSetsModel::conditionColumn));
    // Grabs only the condition cell from the viewport as an image.
    const QImage image = table->viewport()->grab(cell).toImage();
    const QColor text = table->palette().color(QPalette::HighlightedText);
    int textPixels = 0;
    // Counts pixels whose summed red, green and blue distance to the highlighted-text colour is
    // under 60, which tolerates antialiasing.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - text.red()) + std::abs(pixel.green() - text.green())
                    + std::abs(pixel.blue() - text.blue())
                < 60)
                ++textPixels;
        }
    // More than 10 such pixels means glyphs in that colour were drawn on the badge.
    EXPECT_GT(textPixels, 10) << "the badge's word is drawn in the highlight's text colour";
}

// A search of many thousand characters is not repeated in full by the empty state: it is cut short.
TEST_F(SetListViewTest, TheEmptyStateCutsALongSearchShort)
{
    copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    open(SidebarItem(Kind::allSets));
    // A 32,000-character search that matches no set, so the empty state must quote it.
    const QString search(32000, u'z');
    list().searchField()->setText(search);
    drainEvents();
    ASSERT_EQ(list().page(), Page::collectionEmpty);
    const QString description = list().emptyState()->description();
    // The description stays under 200 characters, far below the search's length.
    EXPECT_LT(description.size(), 200) << "not 32,000 characters";
    // U+2026, the ellipsis character, marks where the search text was cut.
    EXPECT_TRUE(description.contains(QChar(0x2026))) << qPrintable(description);
    // The start of the search is still quoted.
    EXPECT_TRUE(description.contains(QStringLiteral("zzzz")));
}

// The catalog table's highlight starts empty each time the table is shown: a row highlighted before a tile
// click elsewhere must not stay lit beside another set's detail, and clicking that row selects it again.
TEST_F(SetListViewTest, CatalogTableHighlightStartsEmptyWhenShownAgain)
{
    open(SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitUntil([&] { return viewModel().catalogResults().size() > 2; }));
    // The catalog's grid and table are separate widgets, found by their object names.
    auto *grid = list().findChild<SetGridView *>(QStringLiteral("catalogGrid"));
    auto *table = list().findChild<SetTableView *>(QStringLiteral("catalogTable"));
    ASSERT_TRUE(grid && table);
    // The set number shown at row 2, kept to compare after the presentation changes.
    const QString second = viewModel().catalogResults()[2].setNum;

    // Switches to the table and picks row 2 there, which becomes the window's selection.
    list().listButton()->click();
    click(table, list().catalogModel()->index(2, CatalogResultsModel::nameColumn));
    ASSERT_TRUE(selection().catalogSet());
    EXPECT_EQ(selection().catalogSet()->setNum, second);

    // A tile click in the grid moves the window's selection to row 1's set.
    list().gridButton()->click();
    click(grid, list().catalogModel()->index(1, 0));
    ASSERT_TRUE(selection().catalogSet());
    EXPECT_NE(selection().catalogSet()->setNum, second);

    // Back in the table, no row is lit, though the window's selection still holds row 1's set.
    list().listButton()->click();
    drainEvents();
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    ASSERT_TRUE(selection().catalogSet()) << "the window's selection stays";
    EXPECT_EQ(selection().catalogSet()->setNum, viewModel().catalogResults()[1].setNum);
    // The same row 2 click as before takes effect again and selects its set.
    click(table, list().catalogModel()->index(2, CatalogResultsModel::nameColumn));
    ASSERT_TRUE(selection().catalogSet());
    EXPECT_EQ(selection().catalogSet()->setNum, second);
}

// A catalog search still running when the sidebar moves to a collection list is dropped: its late answer
// neither fills the catalog results nor selects its single set beside the filtered collection.
TEST_F(SetListViewTest, LeavingTheCatalogDropsTheRunningSearch)
{
    copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    open(SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForResults());
    // Sets the search on the view model directly, so no typing delay is involved.
    viewModel().setSearchText(QStringLiteral("6080"));
    viewModel().refreshCatalog(); // its answer can only arrive once the event loop runs, after the switch
    // Moves to the collection while that catalog search is still outstanding.
    content().sidebarViewModel().setSelectedItem(SidebarItem(Kind::allSets));
    // A collection filter that leaves one copy, which selects that copy.
    QTest::keyClicks(list().searchField(), QStringLiteral("police"));
    // Lets the background search finish and deliver its answer, so the checks below see it arrive
    // and be ignored.
    testCatalogPool().waitForDone();
    drainEvents();
    EXPECT_TRUE(viewModel().catalogResults().empty());
    EXPECT_FALSE(selection().catalogSet().has_value());
    // The detail shows the filtered copy, not a catalog set from the late answer.
    EXPECT_EQ(content().detailKind(), ContentView::DetailKind::ownedSetDetail) << "the one filtered copy";
}

// The catalog list shown while the catalog is rebuilt is searched again in the new catalog.
TEST_F(SetListViewTest, ARebuiltCatalogRefreshesTheCatalogList)
{
    open(SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForResults());
    // Replaces the catalog's contents with one theme and one set, so the repeated search has
    // exactly one result.
    m_catalog->rebuild(R"(
INSERT INTO themes VALUES (40, 'Ideas', NULL);
INSERT INTO sets VALUES ('21309-1', 'NASA Apollo Saturn V', 2017, 40, 1969, NULL);
)");
    ASSERT_TRUE(waitUntil([&] { return viewModel().catalogResults().size() == 1; }));
    EXPECT_EQ(viewModel().catalogResults().front().setNum, QStringLiteral("21309-1"));
    // The refreshed list stays on the grid page it was showing.
    EXPECT_EQ(list().page(), Page::catalogGrid);
}

// Emptied from outside (a sidebar change clears the search), the field hides its clear button like it does
// when the user empties it.
TEST_F(SetListViewTest, ASearchClearedByTheSidebarHidesTheClearButton)
{
    copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    open(SidebarItem(Kind::allSets));
    QLineEdit *field = list().searchField();
    QToolButton *clearButton = nullptr;
    // Finds the field's built-in clear button through its action's object name.
    for (QToolButton *button : field->findChildren<QToolButton *>()) {
        const QAction *action = button->defaultAction();
        if (action && action->objectName() == QLatin1String("_q_qlineeditclearaction"))
            clearButton = button;
    }
    ASSERT_TRUE(clearButton);
    // The button's opacity changes over time, so the checks poll it instead of reading it once.
    const auto opacity = [&] { return clearButton->property("opacity").toDouble(); };
    QTest::keyClicks(field, QStringLiteral("police"));
    // Typing makes the button fully visible before the sidebar change.
    ASSERT_TRUE(waitUntil([&] { return opacity() == 1.0; }));

    // Changing the sidebar item empties the field without the user typing.
    content().sidebarViewModel().setSelectedItem(SidebarItem(Kind::favorites));
    EXPECT_TRUE(field->text().isEmpty());
    // The button fades to 0 as it does when the field is emptied by hand.
    EXPECT_TRUE(waitUntil([&] { return opacity() == 0.0; })) << "the clear button stays on an empty field";
}

TEST_F(SetListViewTest, TilesShowCopyCountsAndOwnedMarks)
{
    CatalogSet *police = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"));
    // Two copies of one set: one listed, one trashed.
    copyOf(police);
    copyOf(police, true); // a trashed copy counts in the badge, not in the list
    save();
    open(SidebarItem(Kind::allSets));
    SetGridView *grid = list().ownedGrid();
    // The trashed copy is not listed, and both copies share one set row.
    ASSERT_EQ(list().ownedModel()->rowCount(), 1);
    // The tile badge counts both copies, 2, including the trashed one.
    EXPECT_EQ(
        grid->tileDelegate()->badgeText(list().ownedModel()->index(0, 0)), qtTrId("setList.copyCount.%lld").arg(2));

    content().sidebarViewModel().setSelectedItem(SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForResults());
    CatalogResultsModel *results = list().catalogModel();
    // A catalog row is marked owned only for a set that has a copy: 60246-1 has two, 60215-1 has
    // none.
    EXPECT_TRUE(
        results->index(results->rowOf(QStringLiteral("60246-1")), 0).data(CatalogResultsModel::IsOwnedRole).toBool());
    EXPECT_FALSE(
        results->index(results->rowOf(QStringLiteral("60215-1")), 0).data(CatalogResultsModel::IsOwnedRole).toBool());
    // The tile detail joins number without its suffix, year and piece count with middle dots; 4514
    // is formatted by the current locale.
    const QString detail = list().catalogGrid()->tileDelegate()->detailText(
        results->index(results->rowOf(QStringLiteral("10305-1")), 0));
    EXPECT_EQ(detail,
        QStringLiteral("10305 \u00B7 2022 \u00B7 ")
            + qtTrId("catalog.pieceCount.%@", 4514).arg(QLocale().toString(4514)));
}

} // namespace

namespace {

// The collection table keeps its highlighted copy while the store changes around it: rows come and go
// without a reset, and a row that leaves the list takes its highlight, not the window's selection.
TEST_F(SetListViewTest, TableSelectionStaysWhileRowsChange)
{
    // Two copies, with fire the one to keep highlighted throughout.
    copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    BrickSet *fire = copyOf(catalogSet(QStringLiteral("60215-1"), QStringLiteral("Fire Station")));
    save();
    open(SidebarItem(Kind::allSets));
    list().listButton()->click();
    SetTableView *table = list().ownedTable();
    // The row is looked up by object ID because sorting decides where fire sits.
    const int fireRow = list().ownedModel()->rowOf(fire->objectID());
    ASSERT_GE(fireRow, 0);
    click(table, list().ownedModel()->index(fireRow, OwnedSetsModel::nameColumn));
    ASSERT_EQ(selection().ownedCopy().objectID(), std::optional<ObjectID>(fire->objectID()));
    // Counts model resets from here on; the rows below must change by insertion and removal only.
    QSignalSpy resets(list().ownedModel(), &QAbstractItemModel::modelReset);

    // Two more copies enter the list while fire is highlighted.
    copyOf(catalogSet(QStringLiteral("10305-1"), QStringLiteral("Lion Knights' Castle")));
    copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle")));
    save();
    drainEvents();
    EXPECT_EQ(list().ownedModel()->rowCount(), 4);
    QModelIndexList selected = table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // The highlight moved with fire to its new row rather than staying on its old row number.
    EXPECT_EQ(selected.front().row(), list().ownedModel()->rowOf(fire->objectID()));

    // The filter leaves only the two castles; fire drops out of the list.
    QTest::keyClicks(list().searchField(), QStringLiteral("castle"));
    EXPECT_EQ(list().ownedModel()->rowCount(), 2);
    // Any highlighted row left after the filter is a failure, reported with its text.
    for (const QModelIndex &row : table->selectionModel()->selectedRows())
        ADD_FAILURE() << "highlighted: " << qPrintable(row.data().toString()) << " "
                      << qPrintable(
                             list().ownedModel()->index(row.row(), OwnedSetsModel::nameColumn).data().toString());
    // Filtered out of the list, the copy is no longer selected: the detail never shows a copy the list does not.
    EXPECT_TRUE(selection().ownedCopy().isEmpty());
    // None of the changes above reset the model.
    EXPECT_EQ(resets.count(), 0);
}

// With the table sorted so that an edit or an added copy puts another copy of a set first, that copy comes to
// represent the set's row. The chosen copy is still listed, so the window keeps it: the detail and its inventory
// tab stay, with the editor on the copy being edited, or on the copy just added. A chosen copy that leaves the
// list itself (moved to the trash here or elsewhere, or edited out of a smart list) is no longer selected, though
// another copy of its set stays listed: the detail goes, so that it never shows a copy the list does not.
TEST_F(SetListViewTest, TheDetailStaysWhileTheChosenCopyStaysInTheList)
{
    using SortColumn = SetListViewModel::SortColumn;
    // The edits a case applies in turn, each ending with the store settled.
    enum class Change { usedCondition, addCopy, trashInTab, trashElsewhere };
    // One scenario: the list shown, the sort, the edits, and whether the chosen copy stays
    // selected afterwards.
    struct Case
    {
        const char *name;
        Kind list;
        SortColumn column;
        bool ascending;
        std::vector<Change> changes;
        bool stays;
    };
    // The first three keep the chosen copy listed, so it stays; the rest remove it from the list,
    // so it does not.
    const Case cases[] = {
        { "by condition: the chosen copy's condition edited to that of the other", Kind::allSets, SortColumn::condition,
            true, { Change::usedCondition }, true },
        { "by condition: a copy added (no condition comes first)", Kind::allSets, SortColumn::condition, true,
            { Change::addCopy }, true },
        { "by date added, newest first: a copy added", Kind::allSets, SortColumn::dateAdded, false, { Change::addCopy },
            true },
        { "by condition: the chosen copy moved to the trash by its editor", Kind::allSets, SortColumn::condition, true,
            { Change::trashInTab }, false },
        { "by date added, newest first: the chosen copy moved to the trash in another context", Kind::allSets,
            SortColumn::dateAdded, false, { Change::trashElsewhere }, false },
        { "by condition: the chosen copy, no longer representing its set, moved to the trash elsewhere", Kind::allSets,
            SortColumn::condition, true, { Change::usedCondition, Change::trashElsewhere }, false },
        { "unknown condition, newest first: the chosen copy's condition edited out of the list", Kind::unknownCondition,
            SortColumn::dateAdded, false, { Change::usedCondition }, false },
    };
    // Each case takes fresh set numbers from here, so its sets never collide with those an earlier
    // case left in the store.
    int number = 7420;
    // A case that fails stops there; the next one goes on in a window of its own.
    const auto check = [&](const Case &c) {
        // The other copy is stored first, so that it comes first among equals; the chosen one is newer and new
        // (both of unknown condition in that list).
        const bool conditions = c.list != Kind::unknownCondition;
        CatalogSet *airplane = catalogSet(QStringLiteral("%1-1").arg(++number), QStringLiteral("Airplane"));
        BrickSet *other = copyOf(airplane);
        // Other is five days old and chosen three, so newest first puts chosen ahead.
        other->setDateAdded(QDateTime::currentDateTimeUtc().addDays(-5));
        BrickSet *chosen = copyOf(airplane);
        chosen->setDateAdded(QDateTime::currentDateTimeUtc().addDays(-3));
        BrickSet *fireStation
            = copyOf(catalogSet(QStringLiteral("%1-1").arg(++number), QStringLiteral("Fire Station")));
        if (conditions) {
            // Ascending by condition puts new before used, so chosen represents the airplane set;
            // fire station gets a condition too.
            other->setOverallConditionValue(KestrovaCore::OverallCondition::used);
            chosen->setOverallConditionValue(KestrovaCore::OverallCondition::new_);
            fireStation->setOverallConditionValue(KestrovaCore::OverallCondition::used);
        }
        save();
        open(SidebarItem(c.list));
        m_window->resize(1400, 900);
        // The sort is set through the view model after open, not through stored settings.
        viewModel().setCollectionSortColumn(c.column);
        viewModel().setCollectionSortAscending(c.ascending);
        list().listButton()->click();
        drainEvents();
        OwnedSetsModel *rows = list().ownedModel();
        SetTableView *table = list().ownedTable();
        // Only the chosen copy is listed for the airplane set; the other copy has no row of its
        // own.
        ASSERT_GE(rows->rowOf(chosen->objectID()), 0) << "the chosen copy represents its set";
        ASSERT_LT(rows->rowOf(other->objectID()), 0);
        const QPoint onRow
            = table->visualRect(rows->index(rows->rowOf(chosen->objectID()), OwnedSetsModel::nameColumn)).center();
        QTest::mouseMove(table->viewport(), onRow);
        // A real click on the row makes chosen the window's selection and opens its detail.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onRow);
        ASSERT_EQ(selection().ownedCopy().objectID(), std::optional<ObjectID>(chosen->objectID()));
        // Guarded pointers become null if the detail or tab is destroyed, which the later checks
        // rely on.
        const QPointer<SetDetailView> detail = content().setDetail();
        ASSERT_TRUE(detail);
        // Tab index 1 holds the inventory tab.
        detail->tabs()->setCurrentIndex(1);
        drainEvents();
        const QPointer<InventoryTab> inventory = detail->tabs()->widget(1)->findChild<InventoryTab *>();
        ASSERT_TRUE(inventory);
        ASSERT_TRUE(waitUntil([&] { return inventory->isEditorShown(); }));
        // Other was stored first, so it is at index 0 and chosen at index 1 in the inventory's
        // copies.
        ASSERT_EQ(inventory->viewModel().copies().objectAt(1), chosen);
        const QPoint onChosen = inventory->listView()->visualRect(inventory->viewModel().copies().index(1, 0)).center();
        QTest::mouseMove(inventory->listView()->viewport(), onChosen);
        // Clicking chosen in the inventory opens the editor on it.
        QTest::mouseClick(inventory->listView()->viewport(), Qt::LeftButton, {}, onChosen);
        ASSERT_EQ(inventory->editor()->viewModel().copyID(), std::optional<ObjectID>(chosen->objectID()));

        // The copy the editor must still show at the end; only an added copy changes it.
        std::optional<ObjectID> edited = chosen->objectID();
        for (const Change change : c.changes) {
            // Setting chosen to used ties it with other, and other then represents the set, so its
            // row appears.
            if (change == Change::usedCondition) {
                ASSERT_TRUE(inventory);
                QComboBox *condition = inventory->editor()->overallConditionBox();
                QTest::mouseMove(condition);
                condition->setCurrentIndex(condition->findData(QStringLiteral("used")));
                ASSERT_TRUE(waitUntil([&] { return rows->rowOf(other->objectID()) >= 0; }));
            } else if (change == Change::addCopy) {
                QPushButton *add = inventory->addButton();
                QTest::mouseMove(add);
                QTest::mouseClick(add, Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return rows->rowOf(chosen->objectID()) < 0; }));
                // The inventory must survive the row change; losing it means the detail was
                // replaced.
                ASSERT_TRUE(inventory) << "the inventory tab went with its detail";
                ASSERT_TRUE(waitUntil([&] { return inventory && inventory->viewModel().count() == 3; }));
                ASSERT_TRUE(inventory);
                // The added copy is the third in the inventory and is now the one being edited.
                edited = inventory->viewModel().copies().objectAt(2)->objectID();
                EXPECT_GE(rows->rowOf(*edited), 0) << "the added copy represents the set";
            } else if (change == Change::trashInTab) {
                ASSERT_TRUE(inventory);
                QPushButton *trash = inventory->editor()->trashButton();
                QTest::mouseMove(trash);
                QTest::mouseClick(trash, Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return chosen->isTrashed(); }));
            } else {
                auto elsewhere = m_container->newBackgroundContext();
                auto *copy = elsewhere->existingObject<BrickSet>(chosen->objectID());
                ASSERT_TRUE(copy);
                copy->setIsTrashed(true);
                copy->setTrashedDate(QDateTime::currentDateTimeUtc());
                ASSERT_TRUE(elsewhere->save().has_value());
                ASSERT_TRUE(waitUntil([&] { return chosen->isTrashed(); }));
            }
            // Waits until the store reports no pending changes before the next edit or the checks.
            ASSERT_TRUE(waitUntil([this] { return m_container->pendingChanges().isSettled(); }));
            drainEvents();
        }

        // Chosen left the list: other now represents the set, and the selection, detail and
        // highlight are all cleared.
        if (!c.stays) {
            EXPECT_GE(rows->rowOf(other->objectID()), 0) << "the other copy represents the set";
            EXPECT_FALSE(selection().ownedCopy().objectID().has_value());
            EXPECT_EQ(content().detailKind(), ContentView::DetailKind::placeholder);
            EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty()) << "no row stays highlighted";
            return;
        }
        EXPECT_EQ(selection().ownedCopy().objectID(), std::optional<ObjectID>(chosen->objectID()));
        EXPECT_EQ(content().detailKind(), ContentView::DetailKind::ownedSetDetail);
        // The detail widget is the same one, not rebuilt for the new row.
        EXPECT_EQ(content().setDetail(), detail.data()) << "the same detail, not a new one";
        ASSERT_TRUE(inventory);
        EXPECT_TRUE(inventory->isVisible());
        EXPECT_TRUE(inventory->isEditorShown());
        EXPECT_EQ(inventory->editor()->viewModel().copyID(), edited);
        const QModelIndexList highlighted = table->selectionModel()->selectedRows();
        ASSERT_EQ(highlighted.size(), 1) << "the set's row stays highlighted";
        // The highlighted row is the airplane set's, whichever copy now represents it.
        EXPECT_EQ(highlighted.front().data(OwnedSetsModel::SetNumberRole).toString(), airplane->setNumber());
        // Rows that come and go around the set's row afterwards leave the selection on the chosen copy.
        BrickSet *coming = copyOf(catalogSet(QStringLiteral("%1-1").arg(++number), QStringLiteral("Aircraft")));
        save();
        drainEvents();
        coming->setIsTrashed(true);
        save();
        drainEvents();
        EXPECT_EQ(selection().ownedCopy().objectID(), std::optional<ObjectID>(chosen->objectID()));
        EXPECT_EQ(content().setDetail(), detail.data());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
        // Closes this case's window; the next case's open builds a new one.
        m_window->close();
    }
}

} // namespace

namespace {

// A tile reads its name, number, year, pieces and marks; arrow keys move the window's selection through
// the grid as they move a table's row.
TEST_F(SetListViewTest, GridTilesReadTheirTextsAndArrowKeysMoveTheSelection)
{
    // 2020 and 1234 pieces give the tile's year and locale-formatted count.
    CatalogSet *police = catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station"), 2020, 1234);
    BrickSet *policeCopy = copyOf(police);
    policeCopy->setIsFavorite(true);
    // Two favourite copies of one set: the tile reads favourited and a copy count of 2.
    copyOf(police)->setIsFavorite(true);
    BrickSet *fire = copyOf(catalogSet(QStringLiteral("60215-1"), QStringLiteral("Fire Station"), 2019, 509));
    save();
    open(SidebarItem(Kind::allSets));
    // Gives the grid room to lay out both tiles.
    m_window->resize(1400, 800);
    drainEvents();
    SetGridView *grid = list().ownedGrid();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    const int fireRow = list().ownedModel()->rowOf(fire->objectID());
    // With exactly two rows, police sits in whichever row fire does not.
    const int policeRow = 1 - fireRow;
    // The tile's accessible text is its parts joined with ", ".
    const QString policeText = grid->model()->index(policeRow, 0).data(Qt::AccessibleTextRole).toString();
    EXPECT_EQ(policeText,
        QStringList({ QStringLiteral("Police Station"), QStringLiteral("60246"), QStringLiteral("2020"),
                        qtTrId("setList.pieceCount.%@", 1234).arg(QLocale().toString(1234)),
                        qtTrId("accessibility.favorited"), qtTrId("accessibility.copyCount.%lld").arg(2) })
            .join(QStringLiteral(", ")));
    // The table's name cell gives no accessible text, since its own text is read instead.
    EXPECT_FALSE(
        list().ownedModel()->index(policeRow, OwnedSetsModel::nameColumn).data(Qt::AccessibleTextRole).isValid())
        << "a table cell with text of its own reads that";
    // One copy and no favourite: the text ends at the piece count, and 509 needs no group
    // separator.
    EXPECT_EQ(grid->model()->index(fireRow, 0).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Fire Station, 60215, 2019, ")
            + qtTrId("setList.pieceCount.%@", 509).arg(QStringLiteral("509")));

    // Nothing selected: the first key selects the first tile; then Right and Left move between tiles.
    grid->setFocus();
    // With nothing selected, the first Right selects the first tile rather than the second.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(selection().ownedCopy().objectID(),
        list().ownedModel()->index(0, 0).data(OwnedSetsModel::ObjectIDRole).value<ObjectID>());
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(selection().ownedCopy().objectID(),
        list().ownedModel()->index(1, 0).data(OwnedSetsModel::ObjectIDRole).value<ObjectID>());
    // Right on the last tile keeps the selection there instead of wrapping.
    QTest::keyClick(grid, Qt::Key_Right); // the last tile stays
    EXPECT_EQ(selection().ownedCopy().objectID(),
        list().ownedModel()->index(1, 0).data(OwnedSetsModel::ObjectIDRole).value<ObjectID>());
    // Home returns to the first tile.
    QTest::keyClick(grid, Qt::Key_Home);
    EXPECT_EQ(selection().ownedCopy().objectID(),
        list().ownedModel()->index(0, 0).data(OwnedSetsModel::ObjectIDRole).value<ObjectID>());
}

// A copy selected in the grid is not highlighted in the table, neither when the table is shown nor after
// its rows change; the table's own pick stays on its copy while rows come and go.
TEST_F(SetListViewTest, TheTableHighlightFollowsOnlyItsOwnPicks)
{
    BrickSet *police = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    BrickSet *fire = copyOf(catalogSet(QStringLiteral("60215-1"), QStringLiteral("Fire Station")));
    save();
    open(SidebarItem(Kind::allSets));
    // Sets the window's selection directly while the grid shows, not through a table click.
    selection().ownedCopy().setObject(police);
    list().listButton()->click();
    SetTableView *table = list().ownedTable();
    // The table shows no highlight for a selection it did not make.
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());

    copyOf(catalogSet(QStringLiteral("10305-1"), QStringLiteral("Lion Knights' Castle")));
    save();
    drainEvents();
    // Fire is trashed, so the table keeps police and the added castle.
    fire->setIsTrashed(true);
    save();
    drainEvents();
    EXPECT_EQ(list().ownedModel()->rowCount(), 2);
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty()) << "rows changed; still no highlight";
    // The window's selection is untouched by the row changes.
    EXPECT_EQ(selection().ownedCopy().objectID(), std::optional<ObjectID>(police->objectID()));

    // The table's own pick stays on its copy when another row leaves.
    click(
        table, list().ownedModel()->index(list().ownedModel()->rowOf(police->objectID()), OwnedSetsModel::nameColumn));
    // With two rows, the castle is in the row police does not hold.
    BrickSet *castle = list().ownedModel()->brickSetAt(1 - list().ownedModel()->rowOf(police->objectID()));
    castle->setIsTrashed(true);
    save();
    drainEvents();
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    // Police's own pick stays highlighted at its current row after the castle leaves.
    EXPECT_EQ(rows.front().row(), list().ownedModel()->rowOf(police->objectID()));
}

TEST_F(SetListViewTest, AnEmptySearchOrSmartListSaysSo)
{
    copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    open(SidebarItem(Kind::allSets));
    // A collection filter with no match shows the empty page at once.
    QTest::keyClicks(list().searchField(), QStringLiteral("zeppelin"));
    EXPECT_EQ(list().page(), Page::collectionEmpty);
    EXPECT_EQ(list().emptyState()->title(), qtTrId("setList.noMatches.title"));
    // The no-match description quotes the search.
    EXPECT_EQ(
        list().emptyState()->description(), qtTrId("setList.noMatches.description.%@").arg(QStringLiteral("zeppelin")));

    // Favorites has no copies; the sidebar change also empties the search, so the empty list text
    // shows, not the no-match text.
    content().sidebarViewModel().setSelectedItem(SidebarItem(Kind::favorites));
    drainEvents();
    EXPECT_EQ(list().page(), Page::collectionEmpty);
    EXPECT_EQ(list().emptyState()->title(), qtTrId("setList.emptyList.title"));
    EXPECT_EQ(list().emptyState()->description(), qtTrId("setList.emptyList.description"));
    // An empty smart list reads differently from an empty collection.
    EXPECT_NE(list().emptyState()->description(), qtTrId("setList.noSets.description"));
}

} // namespace
