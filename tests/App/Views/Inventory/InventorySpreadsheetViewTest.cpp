/*
 * Tests the inventory spreadsheet that the content column shows for the inventory sidebar item.
 * Each test seeds copies through the fixture and saves them, then opens a main window on the
 * inventory. It checks the table's rows, the footer labels, the status list, the search field and
 * the date-range bar with its two optional pickers. The last test checks OptionalDatePicker on its
 * own, outside any window.
 */
#include "Views/ViewTestSupport.h"

#include "ViewModels/Formatters.h"
#include "ViewModels/InventorySpreadsheetModel.h"
#include "ViewModels/InventorySpreadsheetViewModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Inventory/InventorySpreadsheetView.h"
#include "Views/Inventory/OptionalDatePicker.h"
#include "Views/Main/ContentView.h"
#include "Views/Sidebar/InventoryFilterView.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>

using namespace Kestrova;
using namespace KestrovaTest;
using KestrovaCore::Decimal;

namespace {

using Kind = SidebarItem::Kind;

class InventorySpreadsheetViewTest : public ViewFixture
{
protected:
    // Selecting the inventory item switches the content view to the spreadsheet. Draining events
    // lets that switch happen before the view is returned. The view is also kept in m_view for
    // sheet() and for the tests.
    ContentView &openInventory()
    {
        MainWindow *window = makeWindow();
        window->resize(1600, 640);
        m_view = window->contentView();
        m_view->sidebarViewModel().setSelectedItem(SidebarItem(Kind::inventory));
        drainEvents();
        return *m_view;
    }

    // Dereferences without a check, so it is only valid while the inventory is selected. After
    // another sidebar item is chosen, inventorySpreadsheet() is null.
    InventorySpreadsheetView &sheet() { return *m_view->inventorySpreadsheet(); }

    // Builds an owned copy of a catalog set: new, built, with the paid price parsed from text and
    // a Latin-1 currency code. It is returned unsaved so the caller can add a disposal before
    // calling save().
    BrickSet *owned(const QString &number, const QString &name, const char *paid, const char *currency)
    {
        BrickSet *copy = copyOf(catalogSet(number, name));
        copy->setPricePaid(Decimal::parse(paid));
        copy->setPriceCurrency(QString::fromLatin1(currency));
        copy->setOverallCondition(QStringLiteral("new"));
        copy->setBuiltStatus(QStringLiteral("built"));
        return copy;
    }

    // Null until openInventory() runs.
    ContentView *m_view = nullptr;
};

// Four copies are made, but the one created with copyOf's second argument true is not among the
// rows, so three are expected.
TEST_F(InventorySpreadsheetViewTest, StatusSearchAndFooter)
{
    owned(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), "120", "EUR");
    owned(QStringLiteral("10182-1"), QStringLiteral("Cafe Corner"), "99.99", "USD");
    BrickSet *sold = owned(QStringLiteral("60246-1"), QStringLiteral("Police Station"), "80", "USD");
    sold->setIsDisposed(true);
    sold->setDisposalType(QStringLiteral("sold"));
    sold->setDisposalPrice(Decimal(95));
    sold->setDisposalCurrency(QStringLiteral("USD"));
    copyOf(catalogSet(QStringLiteral("75192-1"), QStringLiteral("Trashed Falcon")), true);
    save();
    ContentView &view = openInventory();
    ASSERT_EQ(view.detailKind(), ContentView::DetailKind::inventorySpreadsheet);
    ASSERT_TRUE(view.inventorySpreadsheet());
    QAbstractItemModel *table = sheet().table()->model();
    EXPECT_EQ(table->rowCount(), 3);
    // The number column shows "10182" without the "-1" of "10182-1".
    EXPECT_EQ(table->index(0, 0).data().toString(), QStringLiteral("10182"));
    EXPECT_EQ(sheet().itemCountLabel()->text(), qtTrId("inventory.itemCount.%lld", 3));
    EXPECT_TRUE(sheet().inStockLabel()->isVisibleTo(&sheet()));
    EXPECT_TRUE(sheet().disposedLabel()->isVisibleTo(&sheet()));
    // Euros and dollars are totalled apart.
    const QString paid = sheet().totalPaidLabel()->text();
    EXPECT_TRUE(paid.contains(Formatters::formatPrice(Decimal(120), QStringLiteral("EUR")))) << qPrintable(paid);
    // The dollar total is 99.99 + 80 = 179.99, so the disposed Police Station's paid price still
    // counts. The euro total is King's Castle's 120 alone.
    EXPECT_TRUE(paid.contains(Formatters::formatPrice(Decimal::parse("179.99"), QStringLiteral("USD"))))
        << qPrintable(paid);
    EXPECT_TRUE(sheet().totalSoldLabel()->isVisibleTo(&sheet()));

    // The status list of the content column filters at once.
    QListWidget *statuses = view.findChild<InventoryFilterView *>()->list();
    // Row 2 of the status list is the disposed filter and row 1 is in stock. Clicking row 0
    // afterwards brings back all three rows before the search part.
    click(statuses, statuses->model()->index(2, 0)); // disposed
    drainEvents();
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_FALSE(sheet().inStockLabel()->isVisibleTo(&sheet())) << "no in-stock count under the disposed filter";
    click(statuses, statuses->model()->index(1, 0)); // in stock
    drainEvents();
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_FALSE(sheet().disposedLabel()->isVisibleTo(&sheet()));
    EXPECT_FALSE(sheet().totalSoldLabel()->isVisibleTo(&sheet())) << "the sale is not among the rows shown";
    click(statuses, statuses->model()->index(0, 0));
    drainEvents();

    // Each keystroke filters.
    QTest::keyClicks(sheet().searchField(), QStringLiteral("cast"));
    // Only "King's Castle" contains "cast".
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(
        table->index(0, InventorySpreadsheetModel::nameColumn).data().toString(), QStringLiteral("King's Castle"));
    // Three backspaces leave "c". "Cafe Corner" has only capital C's, so matching ignores case.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(sheet().searchField(), Qt::Key_Backspace);
    EXPECT_EQ(table->rowCount(), 3) << "\"c\" is in every name";
}

// King's Castle is acquired in 2019 and Police Station in 2021, disposed of in 2023. Cafe Corner
// gets no date here and is the row that a bound of today keeps.
TEST_F(InventorySpreadsheetViewTest, DateRangeBar)
{
    BrickSet *old = owned(QStringLiteral("6080-1"), QStringLiteral("King's Castle"), "120", "EUR");
    old->setAcquisitionDate(QDateTime(QDate(2019, 5, 4), QTime(12, 0)).toUTC());
    owned(QStringLiteral("10182-1"), QStringLiteral("Cafe Corner"), "99.99", "USD");
    BrickSet *sold = owned(QStringLiteral("60246-1"), QStringLiteral("Police Station"), "80", "USD");
    sold->setAcquisitionDate(QDateTime(QDate(2021, 3, 1), QTime(10, 0)).toUTC());
    sold->setIsDisposed(true);
    sold->setDisposalType(QStringLiteral("sold"));
    sold->setDisposalPrice(Decimal(95));
    sold->setDisposalCurrency(QStringLiteral("USD"));
    sold->setDisposalDate(QDateTime(QDate(2023, 8, 2), QTime(10, 0)).toUTC());
    save();
    openInventory();
    // The date bar exists only once the date button has been pressed.
    EXPECT_FALSE(sheet().dateBar());

    QTest::mouseClick(sheet().dateButton(), Qt::LeftButton);
    drainEvents();
    ASSERT_TRUE(sheet().dateBar());
    OptionalDatePicker *from = sheet().fromPicker();
    OptionalDatePicker *to = sheet().toPicker();
    EXPECT_FALSE(from->isChecked());
    // An unticked picker has no date field; the field is made when the box is ticked.
    EXPECT_FALSE(from->dateField());
    EXPECT_FALSE(sheet().clearButton()->isVisibleTo(sheet().dateBar()));

    // Ticking "from" applies today's date: only the copy added today stays.
    from->checkBox()->click();
    ASSERT_TRUE(from->dateField());
    // The field made on ticking has the picker's fixed width.
    EXPECT_EQ(from->dateField()->width(), OptionalDatePicker::fieldWidth);
    ASSERT_TRUE(sheet().viewModel().filterDateFrom());
    // The view model's lower bound is exactly the picker's date.
    EXPECT_EQ(*sheet().viewModel().filterDateFrom(), from->pickerDate());
    EXPECT_EQ(sheet().table()->model()->rowCount(), 1);
    EXPECT_TRUE(sheet().clearButton()->isVisibleTo(sheet().dateBar()));

    // A day picked in the field: 2019 onwards holds both.
    from->dateField()->setDate(QDate(2019, 1, 1));
    // The bound is stored as a QDateTime; in local time its date is the day picked.
    EXPECT_EQ(sheet().viewModel().filterDateFrom()->toLocalTime().date(), QDate(2019, 1, 1));
    EXPECT_EQ(sheet().table()->model()->rowCount(), 3);
    // Sizes of the sidebar, middle and detail panes, set only for the screenshot.
    m_view->splitter()->setSizes({ 220, 260, 1120 }); // room for the whole table in the picture
    saveScreenshot(m_view->window(), QStringLiteral("inventory-spreadsheet"));
    to->checkBox()->click();
    to->dateField()->setDate(QDate(2019, 12, 31));
    // An upper bound of 2019-12-31 leaves only King's Castle, acquired 2019-05-04. Police Station
    // (2021) and Cafe Corner (today) fall outside.
    EXPECT_EQ(sheet().table()->model()->rowCount(), 1);

    // Clear: no bounds and both boxes unticked, so no date is shown that does not apply; the clear
    // button goes.
    sheet().clearButton()->click();
    drainEvents();
    // Clearing removes both bounds, not just one.
    EXPECT_FALSE(sheet().viewModel().filterDateFrom() || sheet().viewModel().filterDateTo());
    EXPECT_FALSE(from->isChecked());
    EXPECT_FALSE(to->isChecked());
    EXPECT_FALSE(from->dateField());
    EXPECT_FALSE(to->dateField());
    EXPECT_FALSE(sheet().clearButton()->isVisibleTo(sheet().dateBar()));
    EXPECT_EQ(sheet().table()->model()->rowCount(), 3);
    // Ticking again: the picker's date applies again.
    from->checkBox()->click();
    to->checkBox()->click();
    EXPECT_EQ(sheet().table()->model()->rowCount(), 1);

    // Closing the bar shows every row; reopening gives fresh, unticked pickers.
    QTest::mouseClick(sheet().dateButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(sheet().dateBar());
    EXPECT_EQ(sheet().table()->model()->rowCount(), 3);
    QTest::mouseClick(sheet().dateButton(), Qt::LeftButton);
    drainEvents();
    ASSERT_TRUE(sheet().fromPicker());
    EXPECT_FALSE(sheet().fromPicker()->isChecked());
    EXPECT_FALSE(sheet().toPicker()->isChecked());
}

TEST_F(InventorySpreadsheetViewTest, NoCopies)
{
    // With an empty store, the count reads zero and every footer label below is hidden, yet the
    // date button stays.
    openInventory();
    EXPECT_EQ(sheet().table()->model()->rowCount(), 0);
    EXPECT_EQ(sheet().itemCountLabel()->text(), qtTrId("inventory.itemCount.%lld", 0));
    for (QLabel *hidden :
        { sheet().inStockLabel(), sheet().disposedLabel(), sheet().totalPaidLabel(), sheet().totalSoldLabel() })
        EXPECT_FALSE(hidden->isVisibleTo(&sheet())) << qPrintable(hidden->objectName());
    EXPECT_TRUE(sheet().dateButton()->isVisibleTo(&sheet()));
}

TEST_F(InventorySpreadsheetViewTest, StateStartsAnewEachTimeItIsShown)
{
    // A search text and an open date bar are set up, then another item is selected. That destroys
    // the spreadsheet, and coming back builds a fresh one.
    openInventory();
    QTest::keyClicks(sheet().searchField(), QStringLiteral("x"));
    QTest::mouseClick(sheet().dateButton(), Qt::LeftButton);
    m_view->sidebarViewModel().setSelectedItem(SidebarItem(Kind::allSets));
    drainEvents();
    EXPECT_FALSE(m_view->inventorySpreadsheet());
    m_view->sidebarViewModel().setSelectedItem(SidebarItem(Kind::inventory));
    drainEvents();
    ASSERT_TRUE(m_view->inventorySpreadsheet());
    EXPECT_TRUE(sheet().searchField()->text().isEmpty());
    EXPECT_FALSE(sheet().dateBar());
}

// The picker on its own: a bound given at creation ticks it; a change from outside is not read.
// The wheel over a date field of the range while the search field holds the focus leaves the range as it is.
TEST_F(InventorySpreadsheetViewTest, TheWheelOverAnUnfocusedDateFieldKeepsTheRange)
{
    // The "from" picker is ticked so that a date field exists and the lower bound is set.
    openInventory();
    QTest::mouseClick(sheet().dateButton(), Qt::LeftButton);
    drainEvents();
    ASSERT_TRUE(sheet().fromPicker());
    sheet().fromPicker()->checkBox()->click();
    drainEvents();
    QDateEdit *field = sheet().fromPicker()->dateField();
    ASSERT_TRUE(field && field->isVisible());
    QWidget *window = m_view->window();
    // The window must really be active so that the search field truly holds the keyboard focus
    // while the wheel turns.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    sheet().searchField()->setFocus(Qt::TabFocusReason);
    const QDate shown = field->date();
    const std::optional<QDateTime> from = sheet().viewModel().filterDateFrom();
    ASSERT_TRUE(from);

    // Three wheel notches over the unfocused field must change neither the shown date, nor the
    // bound, nor the focus.
    for (int notch = 0; notch < 3; ++notch)
        turnWheel(field);
    EXPECT_EQ(field->date(), shown);
    EXPECT_EQ(sheet().viewModel().filterDateFrom(), from);
    EXPECT_TRUE(sheet().searchField()->hasFocus());
}

// The constructor takes a label, an optional starting bound and the creation moment. The block
// destroys the first picker before the second is made; `bound` is shared by both parts.
TEST(OptionalDatePickerTest, BoundDateAndTicks)
{
    const QDateTime created(QDate(2024, 2, 3), QTime(15, 30));
    std::optional<QDateTime> bound;
    {
        OptionalDatePicker fresh(QStringLiteral("From"), std::nullopt, created);
        QObject::connect(&fresh, &OptionalDatePicker::dateChanged, [&](const auto &date) { bound = date; });
        fresh.checkBox()->click();
        EXPECT_EQ(bound, created) << "the moment of creation, time of day included";
        // Unticking emits an empty bound, yet pickerDate() keeps the creation moment for the next
        // tick.
        fresh.checkBox()->click();
        EXPECT_FALSE(bound);
        EXPECT_EQ(fresh.pickerDate(), created) << "the picker keeps its date";
        fresh.checkBox()->click();
        EXPECT_EQ(bound, created);
    }
    const QDateTime given(QDate(2020, 7, 1), QTime(9, 0));
    // A bound given at creation starts the picker ticked, with its field showing that day.
    OptionalDatePicker shown(QStringLiteral("To"), given, created);
    EXPECT_TRUE(shown.isChecked());
    EXPECT_EQ(shown.pickerDate(), given);
    ASSERT_TRUE(shown.dateField());
    EXPECT_EQ(shown.dateField()->date(), QDate(2020, 7, 1));
    int changes = 0;
    QObject::connect(&shown, &OptionalDatePicker::dateChanged, [&](const auto &date) {
        ++changes;
        bound = date;
    });
    // Changing the day emits exactly once and keeps the time of day: 9:00 on July 1 becomes 9:00
    // on July 9.
    shown.dateField()->setDate(QDate(2020, 7, 9));
    ASSERT_EQ(changes, 1);
    EXPECT_EQ(bound, shown.pickerDate());
    EXPECT_EQ(shown.pickerDate(), QDateTime(QDate(2020, 7, 9), QTime(9, 0)));
}

} // namespace
