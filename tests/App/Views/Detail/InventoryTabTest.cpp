/*
 * Tests of the inventory tab, run against a real store file. Each test stores copies of a set
 * through the fixture. It opens the tab with makeTab, which waits until the editor is ready, and
 * then drives widgets with simulated keys, clicks and Qt events. It reads the result back from the
 * widgets and, through stored(), from a background context of its own, so it sees only what
 * reached the store. Editor edits are saved after InventoryEditorViewModel::saveDelayMs and land
 * asynchronously, so each check waits with waitUntil or waitPastSaveDelay before reading. Store
 * failures come from SQL triggers that abort updates or inserts. Dropping a trigger lets the
 * container's pending changes go through, and the tests count them with pendingCount and
 * heldCount.
 */
#include "InventoryTabFixture.h"

#include "Models/CatalogSetPart.h"
#include "Models/PartInventoryEntry.h"
#include "Store/PendingChanges.h"
#include "ViewModels/Formatters.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "ViewModels/InventoryViewModel.h"
#include "ViewModels/PriceText.h"
#include "Views/Common/ConditionBadge.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/PriceLabel.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/Symbols.h"
#include "Views/Detail/Inventory/InventoryEditor.h"
#include "Views/Detail/Inventory/InventoryRow.h"
#include "Views/Detail/Inventory/InventoryTab.h"

#include "QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QWindow>

#include <sqlite3.h>

using namespace Kestrova;
using namespace KestrovaTest;
using KestrovaCore::Decimal;

namespace {

// An empty subclass that gives these cases a test-suite name of their own; all state and helpers
// come from InventoryTabFixture.
class InventoryTabTest : public InventoryTabFixture
{
};

TEST_F(InventoryTabTest, ListsCopiesOutsideTheTrashOldestFirstAndSelectsTheOldest)
{
    // "bought" is a raw string that is no case of the acquisition vocabulary, so its row falls
    // back to the "Other" label checked below.
    BrickSet *middle = storedCopy(2, [](BrickSet *c) { c->setAcquisitionType(QStringLiteral("bought")); });
    // This copy is stored five days back, the earliest date of the set's copies outside the trash,
    // so it takes row 0 and the default selection.
    BrickSet *oldest
        = storedCopy(5, [](BrickSet *c) { c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::gift); });
    // This trashed copy, added three days ago, would sit between the oldest and the middle copies
    // if it were listed; the count of 3 shows it is left out.
    storedCopy(3, [](BrickSet *c) { c->setIsTrashed(true); });
    BrickSet *newest = storedCopy(0);
    // A copy of another set in the same store must not show in this set's tab.
    CatalogSet *other = catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle"));
    copyOf(other);
    save();

    // The tab is built by hand rather than with makeTab, so its state can be checked before the
    // editor is ready. It lives in this unique_ptr and goes at the end of the test, not in m_tabs.
    auto tab = std::make_unique<InventoryTab>(
        std::make_unique<InventoryViewModel>(*m_container, Settings::shared(), newest->objectID()));
    tab->show();
    // Right after show() the editor side is neither ready nor shown; the existing message gives
    // the reason, and the wait below is what makes both true.
    EXPECT_FALSE(tab->isEditorReady());
    EXPECT_FALSE(tab->isEditorShown()) << "the editor side waits a moment before the editor shows";
    ASSERT_TRUE(waitUntil([&] { return tab->isEditorReady(); }));
    EXPECT_TRUE(tab->isEditorShown());

    // The count label is the translated own-count text formatted with 3, the copies left after the
    // trashed copy and the other set's copy are filtered out.
    EXPECT_EQ(tab->countLabel()->text(), qtTrId("detail.inventory.ownCount.%lld").arg(3));
    ASSERT_EQ(tab->viewModel().count(), 3);
    EXPECT_EQ(tab->viewModel().copies().objectAt(0), oldest);
    EXPECT_EQ(tab->viewModel().copies().objectAt(1), middle);
    EXPECT_EQ(tab->viewModel().copies().objectAt(2), newest);
    // Rows are read by index in list order, so row 0 is the gift, row 1 the raw "bought" and row 2
    // the newest copy, which never had an acquisition type.
    EXPECT_EQ(tab->rowWidget(0)->acquisitionLabel()->text(), QStringLiteral("Gift"));
    EXPECT_EQ(tab->rowWidget(1)->acquisitionLabel()->text(), QStringLiteral("Other")) << "an unknown raw string";
    EXPECT_EQ(tab->rowWidget(2)->acquisitionLabel()->text(), QStringLiteral("Unknown"));
    // The tab was opened for the newest copy, yet the first row, the oldest copy, is the one
    // selected, in the view model, the editor and the list's selection model alike.
    EXPECT_EQ(tab->viewModel().selectedCopy(), oldest->objectID());
    EXPECT_EQ(tab->viewModel().editor().copyID(), oldest->objectID());
    EXPECT_EQ(tab->listView()->selectionModel()->selectedRows().value(0).row(), 0);
    EXPECT_TRUE(richTextLabels(tab.get()).isEmpty());
}

// The selected row's "Used" badge takes the highlight's text colour (it is blue like the highlight); the
// other rows keep the badge's own colour.
TEST_F(InventoryTabTest, TheSelectedRowsBadgeStaysReadable)
{
    // Both copies share the condition "used", so only the selection can differ between their
    // badges; the older copy (two days) is row 0 and starts selected.
    BrickSet *first = storedCopy(2, [](BrickSet *c) { c->setOverallCondition(QStringLiteral("used")); });
    storedCopy(1, [](BrickSet *c) { c->setOverallCondition(QStringLiteral("used")); });
    save();
    auto tab = std::make_unique<InventoryTab>(
        std::make_unique<InventoryViewModel>(*m_container, Settings::shared(), first->objectID()));
    tab->show();
    ASSERT_TRUE(waitUntil([&] { return tab->isEditorReady(); }));
    drainEvents();
    // The colour the list's palette gives highlighted text. The selected row's badge must report
    // exactly this from onSelection(), and every other badge must report nullopt.
    const QColor onHighlight = tab->listView()->palette().color(QPalette::HighlightedText);
    ASSERT_EQ(tab->listView()->selectionModel()->selectedRows().value(0).row(), 0);
    EXPECT_EQ(tab->rowWidget(0)->conditionBadge()->onSelection(), std::optional<QColor>(onHighlight));
    EXPECT_EQ(tab->rowWidget(1)->conditionBadge()->onSelection(), std::nullopt);

    // Moving the current index to row 1 with ClearAndSelect deselects row 0. The two badges must
    // then swap, row 0 back to nullopt and row 1 on the highlight colour.
    tab->listView()->selectionModel()->setCurrentIndex(
        tab->viewModel().copies().index(1, 0), QItemSelectionModel::ClearAndSelect);
    drainEvents();
    EXPECT_EQ(tab->rowWidget(0)->conditionBadge()->onSelection(), std::nullopt);
    EXPECT_EQ(tab->rowWidget(1)->conditionBadge()->onSelection(), std::optional<QColor>(onHighlight));
}

// Rows show the price label whenever a price is stored (0 included), the built capsule and the disposed
// marker; how far the parts are counted is judged against every line of the set but its spares.
TEST_F(InventoryTabTest, RowsShowPriceStatesAndPartsCountedAgainstEveryNonSpareLine)
{
    // Adds one catalogue line to m_set with the given quantity and spare flag. Progress counts
    // lines, not pieces, so the quantities only decide when a line is full.
    auto line = [&](int quantity, bool spare) {
        auto *part = context().insert<CatalogSetPart>();
        part->setCatalogSet(m_set);
        part->setQuantity(quantity);
        part->setIsSpare(spare);
        return part;
    };
    // Two non-spare lines, 4 bricks and 2 plates, give every progress below a total of 2; the
    // spare line never adds to it.
    CatalogSetPart *bricks = line(4, false);
    CatalogSetPart *plates = line(2, false);
    CatalogSetPart *spare = line(1, true);
    m_set->setPartsSyncDate(QDateTime::currentDateTimeUtc()); // the set's lines are all known
    save();
    // Records how many pieces of one catalogue line a copy owns, as one PartInventoryEntry.
    auto entry = [&](BrickSet *copy, CatalogSetPart *part, int owned) {
        auto *e = context().insert<PartInventoryEntry>();
        e->setBrickSet(copy);
        e->setCatalogSetPart(part);
        e->setQuantityOwned(owned);
    };

    // One row per case: its trace name, the owned counts per line and the progress expected, where
    // nullopt means the row shows neither the mark nor the ratio.
    struct Case
    {
        const char *name;
        std::vector<std::pair<CatalogSetPart *, int>> entries;
        std::optional<InventoryRowData::Progress> progress;
    };
    // Worked case "one full, one short": bricks 4 of 4 is full and plates 1 of 2 is short, giving
    // {1, 2}. In "both full", 5 bricks against 4 still counts as full. In "only the spare", an
    // entry on the spare alone still shows progress, but {0, 2}.
    const std::vector<Case> cases = {
        { "no entry shows nothing", {}, std::nullopt },
        { "one full line of two is not complete", { { bricks, 4 } }, InventoryRowData::Progress { 1, 2 } },
        { "one full, one short", { { bricks, 4 }, { plates, 1 } }, InventoryRowData::Progress { 1, 2 } },
        { "both short", { { bricks, 3 }, { plates, 0 } }, InventoryRowData::Progress { 0, 2 } },
        { "both full, the spare not counted", { { bricks, 5 }, { plates, 2 } }, InventoryRowData::Progress { 2, 2 } },
        { "only the spare counted", { { spare, 1 } }, InventoryRowData::Progress { 0, 2 } },
    };
    // The copies are made without storedCopy so that each gets its own entries before the single
    // save below.
    std::vector<BrickSet *> copies;
    for (size_t i = 0; i < cases.size(); ++i) {
        BrickSet *copy = copyOf(m_set);
        // Dates of now minus 100 seconds plus i keep the copies in case order, so row i holds case
        // i: row 0 is 100 s old and row 5 is 95 s old.
        copy->setDateAdded(QDateTime::currentDateTimeUtc().addSecs(qint64(i) - 100));
        for (const auto &[part, owned] : cases[i].entries)
            entry(copy, part, owned);
        copies.push_back(copy);
    }
    // Only the first copy gets a price of 0 in GBP, a built status, a disposed flag, a condition,
    // an acquisition date and a source. The second copy stays without them, to check that the
    // labels hide.
    copies[0]->setPricePaid(Decimal(0));
    copies[0]->setPriceCurrency(QStringLiteral("GBP"));
    copies[0]->setBuiltStatusValue(KestrovaCore::BuiltStatus::neverBuilt);
    copies[0]->setIsDisposed(true);
    copies[0]->setOverallConditionValue(KestrovaCore::OverallCondition::new_);
    copies[0]->setAcquisitionDate(QDateTime(QDate(2021, 3, 4), QTime(12, 0), Qt::UTC));
    copies[0]->setAcquisitionSource(QStringLiteral("Brick fair"));
    save();

    // makeTab waits for the editor to be ready, so every row widget exists before the loop reads
    // them.
    InventoryTab *tab = makeTab(copies[0]);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        InventoryRow *row = tab->rowWidget(int(i));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->data().progress, cases[i].progress);
        // A row shows the complete mark only for a full progress such as {2, 2}, and shows the
        // ratio only for a progress that is not full. The "no entry" case shows neither.
        const bool complete = cases[i].progress && cases[i].progress->isComplete();
        EXPECT_EQ(!row->completeMark()->isHidden(), complete);
        EXPECT_EQ(!row->progressLabel()->isHidden(), cases[i].progress && !complete);
        if (cases[i].progress && !complete) {
            // For {1, 2} the ratio reads as the partsRatio text formatted with 1, then 2.
            EXPECT_EQ(row->progressLabel()->text(),
                qtTrId("detail.inventory.partsRatio.%lld.%lld")
                    .arg(cases[i].progress->complete)
                    .arg(cases[i].progress->total));
        }
    }
    InventoryRow *first = tab->rowWidget(0);
    // The price label's visibility depends on whether a price is stored, not on its value; the
    // formatted text must match Formatters::formatPrice for 0 GBP.
    EXPECT_FALSE(first->priceLabel()->isHidden()) << "a price of 0 is a price";
    EXPECT_EQ(first->priceLabel()->text(), Formatters::formatPrice(Decimal(0), QStringLiteral("GBP")));
    EXPECT_EQ(first->builtLabel()->text(), QStringLiteral("Never Built"));
    EXPECT_FALSE(first->disposedLabel()->isHidden());
    EXPECT_FALSE(first->conditionBadge()->isHidden());
    EXPECT_EQ(first->conditionBadge()->condition(), KestrovaCore::OverallCondition::new_);
    EXPECT_EQ(first->sourceLabel()->text(), QStringLiteral("Brick fair"));
    // The date label uses the same formatter as elsewhere, fed with the stored acquisition date of
    // the first copy.
    EXPECT_EQ(first->dateLabel()->text(), Formatters::formatDate(copies[0]->acquisitionDate()));
    InventoryRow *second = tab->rowWidget(1);
    EXPECT_TRUE(second->priceLabel()->isHidden());
    EXPECT_TRUE(second->conditionBadge()->isHidden());
    EXPECT_TRUE(second->disposedLabel()->isHidden());
    EXPECT_TRUE(second->builtLabel()->isHidden());
    EXPECT_TRUE(second->dateLabel()->isHidden());
    EXPECT_TRUE(second->sourceLabel()->isHidden());

    // A count made elsewhere (the checklist) repaints the row.
    entry(copies[1], plates, 2);
    // Copy 1 already owned 4 of 4 bricks; saving 2 of 2 plates brings it to {2, 2}. The tab must
    // pick this up from the store on its own, hence the wait rather than a direct check.
    save();
    drainEvents();
    ASSERT_TRUE(waitUntil([&] { return tab->rowWidget(1)->data().progress == InventoryRowData::Progress { 2, 2 }; }));
    EXPECT_FALSE(tab->rowWidget(1)->completeMark()->isHidden());
}

// The row lets the mouse through to the list; its help texts still show when the pointer rests on them.
TEST_F(InventoryTabTest, TheRowsHelpTextsShowOnHover)
{
    // A single line of quantity 2 with 1 owned gives a progress of {0, 1}, which is not full, so
    // the ratio label is shown and can be hovered.
    auto *line = context().insert<CatalogSetPart>();
    line->setCatalogSet(m_set);
    line->setQuantity(2);
    m_set->setPartsSyncDate(QDateTime::currentDateTimeUtc());
    BrickSet *copy = copyOf(m_set);
    auto *entry = context().insert<PartInventoryEntry>();
    entry->setBrickSet(copy);
    entry->setCatalogSetPart(line);
    entry->setQuantityOwned(1);
    save();
    InventoryTab *tab = makeTab(copy);
    InventoryRow *row = tab->rowWidget(0);
    ASSERT_TRUE(row);
    // The progress label is taken from the row, and the assertion makes sure it is visible before
    // the hover.
    QWidget *progress = row->progressLabel();
    ASSERT_FALSE(progress->isHidden());
    QWidget *viewport = tab->listView()->viewport();
    // The label's centre is mapped into viewport coordinates, because the tooltip event goes to
    // the list's viewport, which takes the mouse for the rows.
    const QPoint at = progress->mapTo(viewport, progress->rect().center());
    // The global position is what a real hover would carry; the viewport must map it back to the
    // row's label to choose the help text.
    QHelpEvent hover(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    // The tooltip text is the partsProgress text formatted with 0, then 1, the counts of the {0,
    // 1} progress above.
    EXPECT_EQ(QToolTip::text(), qtTrId("detail.inventory.partsProgress.%lld.%lld").arg(0).arg(1));
    // The tooltip is a single global popup, so it is hidden here rather than left for the next
    // test to see.
    QToolTip::hideText();
}

TEST_F(InventoryTabTest, ShowingACopyWritesNothing)
{
    // The copy is stored with values the editor cannot write back as they stand: a condition text
    // outside the vocabulary and a negative amount.
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setOverallCondition(QStringLiteral("New")); // not a raw string: loads as "used"
        // A negative amount set directly on the model, so it never goes through the price field's
        // rules.
        c->setPricePaid(Decimal::parse("-3.5"));
    });
    InventoryTab *tab = makeTab(copy);
    InventoryEditor *editor = tab->editor();
    QSignalSpy saves(&editor->viewModel(), &InventoryEditorViewModel::saved);
    EXPECT_EQ(editor->overallConditionBox()->currentText(), QStringLiteral("New")) << "the picker says what is stored";
    EXPECT_EQ(editor->pricePaidField()->text(), QStringLiteral("-3.5")) << "a stored negative price loads as it is";
    // With no currency stored, the currency box falls back to the preferred currency "EUR" that
    // the fixture's SetUp writes into the settings.
    EXPECT_EQ(editor->priceCurrencyBox()->currentText(), QStringLiteral("EUR")) << "the preferred currency";
    // Hiding and showing the tab again re-runs whatever showing does, and that must still schedule
    // nothing.
    tab->hide();
    tab->show();
    // Waiting past the delay and until pending changes settle gives any stray save time to happen
    // before the zero count is trusted.
    waitPastSaveDelay();
    EXPECT_EQ(saves.count(), 0);
    EXPECT_FALSE(editor->viewModel().hasUnsavedChanges());
    // None of the values shown in the widgets may have been written: no currency, no date and no
    // built status appear in the store.
    const auto s = stored(copy->objectID());
    EXPECT_EQ(s->overallCondition(), QStringLiteral("New"));
    EXPECT_EQ(s->pricePaid(), Decimal::parse("-3.5"));
    EXPECT_FALSE(s->priceCurrency().has_value());
    EXPECT_FALSE(s->acquisitionDate().has_value());
    EXPECT_FALSE(s->builtStatus().has_value());

    // The next edit of another field keeps the stored text as it is.
    QTest::keyClicks(editor->notesEdit(), QStringLiteral("x"));
    // One keystroke in the notes makes one save. The odd condition text is written back unchanged,
    // and the currency shown in the box is still not stored, because no amount was typed.
    ASSERT_TRUE(waitUntil([&] { return saves.count() == 1; }));
    EXPECT_EQ(stored(copy->objectID())->overallCondition(), QStringLiteral("New"));
    EXPECT_FALSE(stored(copy->objectID())->priceCurrency().has_value()) << "no currency added to a stored amount";
}

// Keys typed faster than the save delay are coalesced into a single save of the final text.
TEST_F(InventoryTabTest, ThreeQuickKeysMakeOneSave)
{
    BrickSet *copy = storedCopy(1);
    InventoryTab *tab = makeTab(copy);
    QSignalSpy saves(&tab->editor()->viewModel(), &InventoryEditorViewModel::saved);
    QTest::keyClicks(tab->editor()->notesEdit(), QStringLiteral("abc"));
    // The save is pending as soon as the keys are typed, before any time passes.
    EXPECT_TRUE(tab->editor()->viewModel().isSavePending());
    // Half the delay later nothing is saved yet, which shows the save waits instead of firing at
    // once.
    QTest::qWait(InventoryEditorViewModel::saveDelayMs / 2);
    EXPECT_EQ(saves.count(), 0) << "still within the wait";
    // Once the first save lands, a further full delay must bring no second save, so the count
    // stays at 1 for "abc".
    ASSERT_TRUE(waitUntil([&] { return saves.count() > 0; }));
    waitPastSaveDelay();
    EXPECT_EQ(saves.count(), 1);
    const auto s = stored(copy->objectID());
    EXPECT_EQ(s->notes(), QStringLiteral("abc"));
    // The acquisition is unknown and the copy had no date: none is made up for it.
    EXPECT_FALSE(s->acquisitionDate().has_value());
    EXPECT_EQ(s->acquisitionType(), QStringLiteral("unknown"));
    EXPECT_FALSE(s->overallCondition().has_value()) << "no condition is made up";

    // Emptied notes are stored as none.
    tab->editor()->notesEdit()->clear();
    // Clearing the notes is an edit of its own; its save stores the notes as absent, not as an
    // empty string.
    ASSERT_TRUE(waitUntil([&] { return saves.count() == 2; }));
    EXPECT_FALSE(stored(copy->objectID())->notes().has_value());
}

// Choosing an acquisition shows its rows; a copy without an acquisition date shows none and stores none
// until the collector picks one.
TEST_F(InventoryTabTest, ChoosingAnAcquisitionShowsItsRowsWithNoDateUntilOneIsPicked)
{
    // A copy with no acquisition chosen in the form keeps the price, date and source rows hidden.
    BrickSet *copy = storedCopy(1);
    InventoryTab *tab = makeTab(copy);
    InventoryEditor *editor = tab->editor();
    for (QWidget *field : { static_cast<QWidget *>(editor->pricePaidField()),
             static_cast<QWidget *>(editor->acquisitionDateField()), static_cast<QWidget *>(editor->sourceField()) })
        EXPECT_FALSE(editor->isFieldShown(field));
    // The acquisition is chosen by item data, not by display text, so the check does not depend on
    // the translation.
    editor->acquisitionTypeBox()->setCurrentIndex(editor->acquisitionTypeBox()->findData(QStringLiteral("purchased")));
    EXPECT_TRUE(editor->isFieldShown(editor->pricePaidField()));
    EXPECT_TRUE(editor->isFieldShown(editor->acquisitionDateField()));
    EXPECT_TRUE(editor->isFieldShown(editor->sourceField()));
    // The date field shows the no-date text instead of a default day, since no date is stored.
    EXPECT_EQ(editor->acquisitionDateField()->text(), qtTrId("detail.inventory.noDate"));
    // Typing the amount schedules a save that carries the chosen acquisition type and the typed
    // price.
    QTest::keyClicks(editor->pricePaidField(), QStringLiteral("19.99"));
    waitPastSaveDelay();
    {
        // The braces release this Stored, with its background context, before the test reads the
        // store again below.
        const auto s = stored(copy->objectID());
        EXPECT_EQ(s->acquisitionType(), QStringLiteral("purchased"));
        EXPECT_FALSE(s->acquisitionDate().has_value()) << "no date was picked";
        EXPECT_EQ(s->pricePaid(), Decimal::parse("19.99"));
        // With an amount typed, the box's currency is stored beside it. In
        // ShowingACopyWritesNothing no amount was typed, and no currency was written.
        EXPECT_EQ(s->priceCurrency(), QStringLiteral("EUR")) << "the currency shown beside the typed amount";
        // The condition values nobody chose stay absent.
        EXPECT_FALSE(s->completeness().has_value());
        EXPECT_FALSE(s->boxCondition().has_value());
        EXPECT_FALSE(s->instructionsCondition().has_value());
        EXPECT_FALSE(s->builtStatus().has_value());
        EXPECT_FALSE(s->stickerStatus().has_value());
    }
    // The row's label follows the saved acquisition type only once the change reaches the tab's
    // list, hence the wait.
    ASSERT_TRUE(
        waitUntil([&] { return tab->rowWidget(0)->acquisitionLabel()->text() == QStringLiteral("Purchased"); }));

    const QDate picked(2021, 3, 14);
    // The day is picked through the popup, as a collector would; pickFromCalendar also checks that
    // the popup closes.
    pickFromCalendar(editor->acquisitionDateField(), picked);
    waitPastSaveDelay();
    // The stored time is turned to local time before its date is taken, so the day compared is the
    // day the collector picked in the popup.
    EXPECT_EQ(stored(copy->objectID())->acquisitionDate().value_or(QDateTime()).toLocalTime().date(), picked);
    EXPECT_NE(editor->acquisitionDateField()->text(), qtTrId("detail.inventory.noDate"));
}

// A price field keeps what is typed, character for character; a text that does not read is named by the
// hint below the field (the same reason PriceText gives), which goes once the text reads.
TEST_F(InventoryTabTest, PriceFieldsKeepWhatIsTypedAndNameWhatDoesNotRead)
{
    // Each case holds a typed text and whether PriceText reads it as a price.
    struct Case
    {
        QString typed;
        bool reads;
    };
    // "-5" is refused because a typed amount may not be negative, and " 7 " because of its spaces.
    // ".5" reads without a leading digit.
    const std::vector<Case> cases = {
        { QStringLiteral("12,50"), true },
        { QStringLiteral("1,234.5"), true },
        { QStringLiteral("1,2,3"), false },
        { QStringLiteral("1.2.3"), false },
        { QStringLiteral("a1b2"), false },
        { QStringLiteral("-5"), false },
        { QStringLiteral("\u0661\u0662"), true }, // digits of another script
        { QStringLiteral("\u00bd3"), false },
        { QStringLiteral(" 7 "), false },
        { QStringLiteral(".5"), true },
    };
    // A purchased copy disposed as sold, so both the price paid and the sale price field are shown
    // and can be typed into.
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setIsDisposed(true);
        c->setDisposalTypeValue(KestrovaCore::DisposalType::sold);
    });
    InventoryTab *tab = makeTab(copy);
    InventoryEditor *editor = tab->editor();
    // Pairs each price field with the hint label below it.
    struct PriceField
    {
        QLineEdit *field;
        PlainLabel *hint;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        for (const PriceField &price : { PriceField { editor->pricePaidField(), editor->pricePaidHintLabel() },
                 PriceField { editor->salePriceField(), editor->salePriceHintLabel() } }) {
            // Each text is typed into an emptied field. typeText sends one key event per
            // character, which can carry characters outside ASCII.
            price.field->clear();
            typeText(price.field, c.typed);
            EXPECT_EQ(price.field->text(), c.typed);
            // The hint is shown only for a text that does not read, and its text is the reason
            // PriceText::read gives; a text that reads leaves the hint empty.
            EXPECT_EQ(price.hint->isVisible(), !c.reads);
            const auto read = PriceText::read(c.typed);
            EXPECT_EQ(price.hint->text(), read ? QString() : read.error());
        }
    }
}

// Absent condition values stay absent across saves of other fields: each picker shows "Unknown" until the
// collector picks a value, and ticking Disposed or choosing an acquisition writes nothing else.
TEST_F(InventoryTabTest, AbsentValuesStayAbsentAndEachPickerSaysUnknown)
{
    // Set to absent explicitly, so the form loads with no acquisition type at all.
    BrickSet *copy = storedCopy(1, [](BrickSet *c) { c->setAcquisitionType(std::nullopt); });
    InventoryTab *tab = makeTab(copy);
    InventoryEditor *editor = tab->editor();
    const QString unknown = qtTrId("detail.inventory.unknownValue");
    // Pickers whose vocabularies have no case of their own for an unknown value, so they show the
    // placeholder text with no item data.
    struct Picker
    {
        const char *name;
        QComboBox *box;
    };
    // The five pickers are checked the same way, each under its own trace name.
    const std::vector<Picker> pickers = { { "overall", editor->overallConditionBox() },
        { "box", editor->boxConditionBox() }, { "instructions", editor->instructionsConditionBox() },
        { "built", editor->builtStatusBox() }, { "stickers", editor->stickerStatusBox() } };
    for (const Picker &picker : pickers) {
        SCOPED_TRACE(picker.name);
        EXPECT_EQ(picker.box->currentText(), unknown);
        // Invalid item data tells the placeholder row apart from a real case whose text might also
        // read "Unknown".
        EXPECT_FALSE(picker.box->currentData().isValid());
    }
    // Vocabularies with a case of their own for it show that case.
    EXPECT_EQ(editor->completenessBox()->currentData().toString(), QStringLiteral("unknown"));
    // Although the stored acquisition type is absent, this picker also shows its "unknown" case.
    EXPECT_EQ(editor->acquisitionTypeBox()->currentData().toString(), QStringLiteral("unknown"));
    saveScreenshot(editor, QStringLiteral("inventory-editor-unknown-condition"));

    // The spy is made after the load, so only saves caused by the edits below are counted.
    QSignalSpy saves(&editor->viewModel(), &InventoryEditorViewModel::saved);
    // Choosing "purchased" and ticking Disposed right after fall within one delay and make the
    // single save awaited below.
    editor->acquisitionTypeBox()->setCurrentIndex(editor->acquisitionTypeBox()->findData(QStringLiteral("purchased")));
    editor->disposedBox()->click();
    // The disposal type picker starts on the placeholder, and with no way of disposal known the
    // sale price stays hidden.
    EXPECT_EQ(editor->disposalTypeBox()->currentText(), unknown);
    EXPECT_FALSE(editor->isFieldShown(editor->salePriceField())) << "no sale price before the way out is known";
    ASSERT_TRUE(waitUntil([&] { return saves.count() == 1; }));
    {
        const auto s = stored(copy->objectID());
        EXPECT_EQ(s->acquisitionType(), QStringLiteral("purchased"));
        EXPECT_TRUE(s->isDisposed());
        // Every condition value and the disposal type must still be absent after the save; when
        // one is not, the message prints it.
        for (const auto &value : { s->overallCondition(), s->completeness(), s->boxCondition(),
                 s->instructionsCondition(), s->builtStatus(), s->stickerStatus(), s->disposalType() })
            EXPECT_FALSE(value.has_value()) << qPrintable(value.value_or(QString()));
        EXPECT_FALSE(s->priceCurrency().has_value()) << "no currency without an amount";
    }

    // A picked value is stored, and the picker's "Unknown" row goes.
    editor->builtStatusBox()->setCurrentIndex(editor->builtStatusBox()->findData(QStringLiteral("disassembled")));
    // Once a real case is picked, findText returns -1 for the placeholder: the "Unknown" row
    // leaves the picker.
    EXPECT_EQ(editor->builtStatusBox()->findText(unknown), -1);
    // Picking the status is the second save, and only the built status changes; the other values
    // stay absent.
    ASSERT_TRUE(waitUntil([&] { return saves.count() == 2; }));
    const auto s = stored(copy->objectID());
    EXPECT_EQ(s->builtStatus(), QStringLiteral("disassembled"));
    EXPECT_FALSE(s->overallCondition().has_value());
}

// A stored text that is no case of its vocabulary (from an import) stays until the collector picks a case,
// and its picker shows it.
TEST_F(InventoryTabTest, AValueOutsideTheVocabularySurvivesASave)
{
    // Texts that are no case of their vocabularies. The pickers show them as their current text,
    // and saves must write them back as they stand.
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setBoxCondition(QStringLiteral("mint"));
        c->setAcquisitionType(QStringLiteral("bartered"));
    });
    InventoryTab *tab = makeTab(copy);
    InventoryEditor *editor = tab->editor();
    EXPECT_EQ(editor->boxConditionBox()->currentText(), QStringLiteral("mint"));
    EXPECT_EQ(editor->acquisitionTypeBox()->currentText(), QStringLiteral("bartered"));
    QSignalSpy saves(&editor->viewModel(), &InventoryEditorViewModel::saved);
    // Editing the notes makes a save, and the two odd texts are written back unchanged.
    QTest::keyClicks(editor->notesEdit(), QStringLiteral("from the import"));
    ASSERT_TRUE(waitUntil([&] { return saves.count() == 1; }));
    {
        const auto s = stored(copy->objectID());
        EXPECT_EQ(s->boxCondition(), QStringLiteral("mint"));
        EXPECT_EQ(s->acquisitionType(), QStringLiteral("bartered"));
    }
    // Picking "fair" replaces the stored text, and the picker drops the "mint" row once it no
    // longer matches the stored value.
    editor->boxConditionBox()->setCurrentIndex(editor->boxConditionBox()->findData(QStringLiteral("fair")));
    ASSERT_TRUE(waitUntil([&] { return saves.count() == 2; }));
    EXPECT_EQ(stored(copy->objectID())->boxCondition(), QStringLiteral("fair"));
    EXPECT_EQ(editor->boxConditionBox()->findText(QStringLiteral("mint")), -1);
}

// What a typed price stores: digits with one decimal separator, "." or ","; a lone one between one to three
// digits (not starting with 0) and three more groups thousands; with both, the last one is the decimal
// separator and the others group thousands in threes. Any other text stores nothing: the field keeps
// it, its hint says why and the form is marked unsaved, until the text reads.
TEST_F(InventoryTabTest, TypedPricesStoreWhatWasMeant)
{
    // A purchased copy with 5 stored, so each refused case can be seen to leave the previous
    // amount in place.
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setPricePaid(Decimal(5));
    });
    InventoryTab *tab = makeTab(copy);
    InventoryEditor *editor = tab->editor();
    // A case holds a typed text, the amount it stores and whether it is refused. A case that is
    // not refused but has no amount clears the price, as the empty text does.
    struct Case
    {
        QString typed;
        std::optional<Decimal> stored; // none: the text is refused
        bool refused = false;
    };
    // Worked case "1.234,56": both separators are present, the last one "," is the decimal
    // separator and "." groups thousands, giving 1234.56. "1,23,456" groups two digits and is
    // refused. "0,125" begins with 0, so its "," is decimal.
    const std::vector<Case> cases = {
        { QStringLiteral("12,50"), Decimal::parse("12.5") },
        { QStringLiteral("1.234,56"), Decimal::parse("1234.56") },
        { QStringLiteral("1e3"), std::nullopt, true },
        { QStringLiteral("1,234.56"), Decimal::parse("1234.56") },
        { QStringLiteral("1.2.3"), std::nullopt, true },
        { QStringLiteral("0,99"), Decimal::parse("0.99") },
        { QStringLiteral("1,000"), Decimal(1000) }, // a lone separator before three digits groups thousands
        { QStringLiteral("1.234"), Decimal::parse("1.234") }, // unless it is the locale's decimal sign
        { QStringLiteral("0,125"), Decimal::parse("0.125") },
        { QStringLiteral("1,23,456"), std::nullopt, true },
        { QStringLiteral("-"), std::nullopt, true },
        { QStringLiteral("twelve"), std::nullopt, true },
        { QStringLiteral("12345678901234567890"), std::nullopt, true }, // more digits than can be stored
        { QString(), std::nullopt }, // no price
        { QStringLiteral("7"), Decimal(7) },
    };
    // Starts from the stored 5 and follows each accepted case. A refused case keeps the last
    // accepted amount, so after "1e3" the store still holds 1234.56 from the case before.
    std::optional<Decimal> expected = Decimal(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Selecting all first makes the typed text replace whatever the previous case left in the
        // field.
        editor->pricePaidField()->selectAll();
        // An empty text cannot be typed, so Backspace deletes the selection instead; this clears
        // the price to none.
        if (c.typed.isEmpty())
            QTest::keyClick(editor->pricePaidField(), Qt::Key_Backspace);
        else
            QTest::keyClicks(editor->pricePaidField(), c.typed);
        // Every case waits out a save, so a refused text is checked against what the store kept,
        // not merely against the form.
        waitPastSaveDelay();
        if (!c.refused)
            expected = c.stored;
        // Whether it reads or not, the field keeps the text exactly as typed.
        EXPECT_EQ(editor->pricePaidField()->text(), c.typed);
        EXPECT_EQ(stored(copy->objectID())->pricePaid(), expected);
        EXPECT_EQ(editor->pricePaidHintLabel()->isVisible(), c.refused);
        // The unsaved label and the view model's unsaved flag are set only while a refused text
        // sits in the form.
        EXPECT_EQ(editor->unsavedLabel()->isVisible(), c.refused);
        EXPECT_EQ(editor->viewModel().hasUnsavedChanges(), c.refused);
        if (c.refused) {
            EXPECT_EQ(editor->pricePaidHintLabel()->text(), PriceText::read(c.typed).error());
        }
    }

    // A "-" keeps its hint, which names it; once the text reads the hint goes and the amount is stored.
    editor->pricePaidField()->selectAll();
    // "-3" replaces the last case's "7"; its "-" is refused with the negative-price hint, and the
    // store keeps 7.
    QTest::keyClicks(editor->pricePaidField(), QStringLiteral("-3"));
    EXPECT_EQ(editor->pricePaidField()->text(), QStringLiteral("-3"));
    EXPECT_TRUE(editor->pricePaidHintLabel()->isVisible());
    EXPECT_EQ(editor->pricePaidHintLabel()->text(), qtTrId("detail.inventory.negativePrice"));
    waitPastSaveDelay();
    EXPECT_EQ(stored(copy->objectID())->pricePaid(), Decimal(7));
    EXPECT_TRUE(editor->pricePaidHintLabel()->isVisible()) << "the hint stays while the text does not read";
    // Cursor position 1 lies right after the "-", so the Backspace removes only that sign and
    // leaves "3".
    editor->pricePaidField()->setCursorPosition(1);
    QTest::keyClick(editor->pricePaidField(), Qt::Key_Backspace);
    EXPECT_EQ(editor->pricePaidField()->text(), QStringLiteral("3"));
    // The hint goes as soon as the text reads, before any save; the store then takes 3 after the
    // delay.
    EXPECT_FALSE(editor->pricePaidHintLabel()->isVisible());
    waitPastSaveDelay();
    EXPECT_EQ(stored(copy->objectID())->pricePaid(), Decimal(3));
    EXPECT_FALSE(editor->unsavedLabel()->isVisible());
}

// An amount and a currency code that typing could not produce. Both must survive edits of other
// fields and be written back unchanged.
TEST_F(InventoryTabTest, AStoredNegativePriceSurvivesEditsOfOtherFieldsAndIsRefusedWhenTyped)
{
    BrickSet *copy = storedCopy(1, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::traded);
        c->setPricePaid(Decimal::parse("-3.5"));
        // A currency code that matches no row of the currency box.
        c->setPriceCurrency(QStringLiteral("XYZ"));
    });
    InventoryTab *tab = makeTab(copy);
    InventoryEditor *editor = tab->editor();
    // With no matching row, the box shows no selection (index -1) instead of falling back to
    // another currency.
    EXPECT_EQ(editor->priceCurrencyBox()->currentIndex(), -1) << "an unknown code matches no row";
    // Editing the source makes a save that must carry -3.5 and "XYZ" back unchanged.
    QTest::keyClicks(editor->sourceField(), QStringLiteral("Swap"));
    waitPastSaveDelay();
    {
        const auto s = stored(copy->objectID());
        EXPECT_EQ(s->pricePaid(), Decimal::parse("-3.5"));
        EXPECT_EQ(s->priceCurrency(), QStringLiteral("XYZ")) << "written back unchanged";
        EXPECT_EQ(s->acquisitionSource(), QStringLiteral("Swap"));
    }
    EXPECT_FALSE(editor->pricePaidHintLabel()->isVisible()) << "a stored amount is shown as it is";
    // Typed, the amount follows the one price rule: its "-" is refused until it goes.
    editor->pricePaidField()->setCursorPosition(4);
    QTest::keyClicks(editor->pricePaidField(), QStringLiteral("5"));
    EXPECT_EQ(editor->pricePaidField()->text(), QStringLiteral("-3.55"));
    EXPECT_EQ(editor->pricePaidHintLabel()->text(), qtTrId("detail.inventory.negativePrice"));
    waitPastSaveDelay();
    EXPECT_EQ(stored(copy->objectID())->pricePaid(), Decimal::parse("-3.5"));
    // Backspace at position 1 removes the "-" and leaves "3.55", which reads and is stored after
    // the delay; the currency "XYZ" stays unchanged.
    editor->pricePaidField()->setCursorPosition(1);
    QTest::keyClick(editor->pricePaidField(), Qt::Key_Backspace);
    waitPastSaveDelay();
    EXPECT_EQ(stored(copy->objectID())->pricePaid(), Decimal::parse("3.55"));
    EXPECT_EQ(stored(copy->objectID())->priceCurrency(), QStringLiteral("XYZ"));
}

// Five disposal fields are cleared: type, date, price, currency and notes. The form keeps what it
// showed, so ticking Disposed again writes all five back.
TEST_F(InventoryTabTest, DisposalOffClearsItsFiveFieldsAndOnAgainStoresThemAgain)
{
    const QDateTime disposed(QDate(2023, 6, 1), QTime(10, 0), Qt::UTC);
    BrickSet *copy = storedCopy(1, [&](BrickSet *c) {
        c->setIsDisposed(true);
        c->setDisposalTypeValue(KestrovaCore::DisposalType::gifted);
        c->setDisposalDate(disposed);
        c->setDisposalPrice(Decimal(10));
        c->setDisposalCurrency(QStringLiteral("CHF"));
        c->setDisposalNotes(QStringLiteral("to my niece"));
    });
    InventoryTab *tab = makeTab(copy);
    InventoryEditor *editor = tab->editor();
    // A gifted disposal shows its type picker but not the sale price field, although a price is
    // stored.
    EXPECT_TRUE(editor->isFieldShown(editor->disposalTypeBox()));
    EXPECT_FALSE(editor->isFieldShown(editor->salePriceField())) << "no sale price for a gift";
    EXPECT_EQ(editor->disposalNotesField()->text(), QStringLiteral("to my niece"));

    // Unticking Disposed hides the disposal rows at once; the store follows after the save delay.
    editor->disposedBox()->click();
    EXPECT_FALSE(editor->isFieldShown(editor->disposalTypeBox()));
    EXPECT_FALSE(editor->isFieldShown(editor->disposalNotesField()));
    // Stored after the editor's save delay, off the GUI thread.
    ASSERT_TRUE(waitUntil([&] { return !stored(copy->objectID())->isDisposed(); }));
    {
        const auto s = stored(copy->objectID());
        EXPECT_FALSE(s->isDisposed());
        EXPECT_FALSE(s->disposalType().has_value());
        EXPECT_FALSE(s->disposalDate().has_value());
        EXPECT_FALSE(s->disposalPrice().has_value());
        EXPECT_FALSE(s->disposalCurrency().has_value());
        EXPECT_FALSE(s->disposalNotes().has_value());
    }

    // Ticking Disposed again brings back the notes and the type from the form, not from the store,
    // which held none of them at that point.
    editor->disposedBox()->click();
    EXPECT_EQ(editor->disposalNotesField()->text(), QStringLiteral("to my niece"));
    EXPECT_EQ(editor->disposalTypeBox()->currentData().toString(), QStringLiteral("gifted"));
    ASSERT_TRUE(waitUntil([&] { return stored(copy->objectID())->isDisposed(); }));
    const auto s = stored(copy->objectID());
    EXPECT_TRUE(s->isDisposed());
    EXPECT_EQ(s->disposalType(), QStringLiteral("gifted"));
    // The date, price and currency come back as well, the price and currency although they were
    // hidden while gifted.
    EXPECT_EQ(s->disposalDate(), disposed);
    EXPECT_EQ(s->disposalPrice(), Decimal(10)) << "a price typed while sold is kept with a gift";
    EXPECT_EQ(s->disposalCurrency(), QStringLiteral("CHF"));
    EXPECT_EQ(s->disposalNotes(), QStringLiteral("to my niece"));
}

// An edit still waiting out its delay is stored when another copy is selected, not lost or applied
// to the new copy.
TEST_F(InventoryTabTest, SwitchingCopiesWithinTheWaitStoresTheEditFirst)
{
    BrickSet *first = storedCopy(2);
    BrickSet *second = storedCopy(1, [](BrickSet *c) { c->setNotes(QStringLiteral("second's notes")); });
    InventoryTab *tab = makeTab(first);
    InventoryEditor *editor = tab->editor();
    QSignalSpy saves(&editor->viewModel(), &InventoryEditorViewModel::saved);
    QTest::keyClicks(editor->notesEdit(), QStringLiteral("boxed"));
    // The row is selected before the delay has elapsed, so the pending edit is still unsaved when
    // the editor switches copies.
    selectRow(tab, 1);
    ASSERT_TRUE(waitUntil([&] { return stored(first->objectID())->notes() == QStringLiteral("boxed"); }))
        << "stored at the switch, not dropped";
    EXPECT_EQ(editor->viewModel().copyID(), second->objectID());
    // The editor now shows the second copy's stored notes, not the text typed for the first copy.
    EXPECT_EQ(editor->notesEdit()->toPlainText(), QStringLiteral("second's notes"));
    waitPastSaveDelay();
    // The count stays 0 although the first copy's notes were stored at the switch. The second
    // copy's notes come out of the store unchanged.
    EXPECT_EQ(saves.count(), 0) << "the load of the other copy schedules nothing";
    EXPECT_EQ(stored(second->objectID())->notes(), QStringLiteral("second's notes"));
}

// Closing the tab, closing its window and quitting each store an edit made within the wait.
TEST_F(InventoryTabTest, ClosingOrQuittingWithinTheWaitStoresTheEdit)
{
    // One copy for the three ways below; each way appends to the notes the previous way stored.
    BrickSet *copy = storedCopy(1);
    {
        InventoryTab *tab = makeTab(copy);
        QTest::keyClicks(tab->editor()->notesEdit(), QStringLiteral("tab"));
        // Clearing m_tabs destroys the tab while its edit is pending; the edit must still reach
        // the store.
        m_tabs.clear();
        EXPECT_TRUE(waitUntil([&] { return stored(copy->objectID())->notes() == QStringLiteral("tab"); }));
    }
    {
        InventoryTab *tab = makeTab(copy);
        // The cursor moves to the end so the typed text appends to "tab" in the reloaded notes.
        tab->editor()->notesEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(tab->editor()->notesEdit(), QStringLiteral(" window"));
        // close() on the tab, which is a top-level window here, stands for closing its window.
        tab->close();
        EXPECT_TRUE(waitUntil([&] { return stored(copy->objectID())->notes() == QStringLiteral("tab window"); }));
    }
    {
        InventoryTab *tab = makeTab(copy);
        tab->editor()->notesEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(tab->editor()->notesEdit(), QStringLiteral(" quit"));
        // What the quit does first.
        m_container->pendingChanges().storeAll();
        EXPECT_TRUE(waitUntil([&] { return stored(copy->objectID())->notes() == QStringLiteral("tab window quit"); }));
        // After storeAll nothing is left waiting for the delay.
        EXPECT_FALSE(tab->editor()->viewModel().isSavePending());
    }
}

// The add button stores a new copy of the same set and selects it. It is listed last, after the
// copy from two days ago, as it is the newest.
TEST_F(InventoryTabTest, AddCopySelectsTheNewRowShowingUnknown)
{
    BrickSet *first = storedCopy(2);
    InventoryTab *tab = makeTab(first);
    ASSERT_EQ(tab->viewModel().selectedCopy(), first->objectID());
    tab->addButton()->click();
    // The add is stored asynchronously, so the row appears only after a wait.
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().count() == 2; }));
    drainEvents();
    EXPECT_EQ(tab->countLabel()->text(), qtTrId("detail.inventory.ownCount.%lld").arg(2));
    const ObjectID added = tab->viewModel().copies().objectAt(1)->objectID();
    EXPECT_EQ(tab->viewModel().selectedCopy(), added);
    EXPECT_EQ(tab->listView()->selectionModel()->selectedRows().value(0).row(), 1);
    ASSERT_TRUE(tab->rowWidget(1));
    EXPECT_EQ(tab->rowWidget(1)->acquisitionLabel()->text(), QStringLiteral("Unknown"));
    EXPECT_TRUE(tab->isEditorShown());
    EXPECT_EQ(tab->editor()->viewModel().copyID(), added);
    // The new copy is stored with the "unknown" acquisition type, linked to the fixture's set and
    // outside the trash.
    const auto s = stored(added);
    EXPECT_EQ(s->acquisitionType(), QStringLiteral("unknown"));
    EXPECT_EQ(s->catalogSet()->setNumber(), QStringLiteral("10497-1"));
    EXPECT_FALSE(s->isTrashed());
    // The test's own context holds no unsaved changes, since the add was made and saved elsewhere.
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(InventoryTabTest, MoveToTrashFromTheMenuClearsTheSelectionOfThatCopyOnly)
{
    BrickSet *first = storedCopy(2);
    BrickSet *second = storedCopy(1);
    InventoryTab *tab = makeTab(first);
    // Opens the context menu at a row's centre, checks that it offers the single move-to-trash
    // action, triggers it and closes the menu.
    auto trashRow = [&](int row) {
        tab->showContextMenu(tab->listView()->visualRect(tab->listView()->model()->index(row, 0)).center());
        ASSERT_TRUE(tab->contextMenu());
        ASSERT_EQ(tab->contextMenu()->actions().size(), 1);
        EXPECT_EQ(tab->contextMenu()->actions().front()->text(), qtTrId("detail.inventory.moveToTrash"));
        tab->contextMenu()->actions().front()->trigger();
        tab->contextMenu()->close();
        drainEvents();
    };
    // Trashing row 1, the unselected copy, must leave the selection on the first copy.
    trashRow(1);
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().count() == 1; }));
    EXPECT_EQ(tab->viewModel().selectedCopy(), first->objectID()) << "another copy's move leaves the selection";
    EXPECT_TRUE(stored(second->objectID())->isTrashed());
    // A move to the trash also stores when it happened.
    EXPECT_TRUE(stored(second->objectID())->trashedDate().has_value());

    // Trashing the one remaining, selected copy leaves no selection, hides the editor and shows
    // the select prompt with a count of 0.
    trashRow(0);
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().count() == 0; }));
    EXPECT_FALSE(tab->viewModel().selectedCopy().has_value());
    EXPECT_TRUE(tab->listView()->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(tab->isEditorShown());
    EXPECT_TRUE(tab->selectPrompt()->isVisible());
    EXPECT_EQ(tab->countLabel()->text(), qtTrId("detail.inventory.ownCount.%lld").arg(0));
    EXPECT_TRUE(stored(first->objectID())->isTrashed());
}

// The editor's trash button stores the pending notes edit together with the move to the trash.
TEST_F(InventoryTabTest, TheEditorsTrashButtonStoresTheEditAndLeavesThePrompt)
{
    BrickSet *copy = storedCopy(1);
    InventoryTab *tab = makeTab(copy);
    QTest::keyClicks(tab->editor()->notesEdit(), QStringLiteral("last words"));
    tab->editor()->trashButton()->click();
    // The count drops to 0 once the move is stored; the events then drained let the editor hide.
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().count() == 0; }));
    drainEvents();
    EXPECT_FALSE(tab->isEditorShown());
    const auto s = stored(copy->objectID());
    EXPECT_TRUE(s->isTrashed());
    EXPECT_EQ(s->notes(), QStringLiteral("last words"));
}

// Moving the selected copy to the trash, however it is asked for, trashes that copy alone and leaves no copy
// selected and the prompt shown: the list does not hand the selection to a neighbour when the row goes, so
// that the collector's next edit or click (the second click of a double-click) reaches no other copy.
TEST_F(InventoryTabTest, TrashingTheSelectedCopyLeavesNoCopySelected)
{
    // The pointer moves onto the point of the tab's window, then clicks there: the widget under it takes it.
    const auto clickAt = [](InventoryTab *tab, const QPoint &at) {
        // Events go to the window's QWindow, so the widget under the point is found as for a real
        // click.
        QWindow *window = tab->window()->windowHandle();
        QTest::mouseMove(window, at);
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
    };
    // Gives the centre of the editor's trash button in window coordinates. The double-click case
    // takes it before the first click, because the button is hidden once the row goes.
    const auto trashButtonPoint = [](InventoryTab *tab) {
        QPushButton *button = tab->editor()->trashButton();
        return button->mapTo(tab->window(), button->rect().center());
    };
    // Waits until the tab lists `count` copies, the sign that the move to the trash has reached
    // it.
    const auto rowsLeft
        = [](InventoryTab *tab, int count) { return waitUntil([&] { return tab->viewModel().count() == count; }); };
    // A way to trash the selected copy; the copy's ID is used only by the case acting from another
    // context.
    struct Case
    {
        const char *way;
        std::function<void(InventoryTab *, const ObjectID &)> trash;
    };
    // The four ways: the editor's button, the row's context menu, a double-click whose second
    // click arrives after the row went, and a save from another context.
    const Case cases[] = {
        { "the editor's button",
            [&](InventoryTab *tab, const ObjectID &) {
                clickAt(tab, trashButtonPoint(tab));
                ASSERT_TRUE(rowsLeft(tab, 2));
            } },
        { "the row's menu",
            [&](InventoryTab *tab, const ObjectID &) {
                // The context menu is asked for with a real mouse event on the viewport, at the
                // centre of the selected row 1.
                QWidget *viewport = tab->listView()->viewport();
                const QPoint onRow = tab->listView()->visualRect(tab->viewModel().copies().index(1, 0)).center();
                QTest::mouseMove(viewport, onRow);
                QContextMenuEvent asked(QContextMenuEvent::Mouse, onRow, viewport->mapToGlobal(onRow));
                QApplication::sendEvent(viewport, &asked);
                QMenu *menu = tab->contextMenu();
                ASSERT_TRUE(menu);
                ASSERT_EQ(menu->actions().size(), 1);
                // The single action is clicked at its own geometry, as the pointer would.
                const QPoint onAction = menu->actionGeometry(menu->actions().front()).center();
                QTest::mouseMove(menu, onAction);
                QTest::mouseClick(menu, Qt::LeftButton, {}, onAction);
                ASSERT_TRUE(rowsLeft(tab, 2));
            } },
        { "a double-click on the editor's button, its second click after the row went",
            [&](InventoryTab *tab, const ObjectID &) {
                // The point is taken before the first click, while the trash button is still under
                // it.
                const QPoint at = trashButtonPoint(tab);
                clickAt(tab, at);
                ASSERT_TRUE(rowsLeft(tab, 2));
                drainEvents();
                // The second press of the double-click, to what is under the pointer now.
                QWidget *under = tab->window()->childAt(at);
                // After the row goes, whatever widget now lies under the point takes a
                // double-click and a release; no other copy may be trashed or selected by them.
                ASSERT_TRUE(under);
                const QPoint inUnder = under->mapFrom(tab->window(), at);
                QTest::mouseDClick(under, Qt::LeftButton, {}, inUnder);
                QTest::mouseRelease(under, Qt::LeftButton, {}, inUnder);
            } },
        { "another window, whose context stores it",
            [&](InventoryTab *tab, const ObjectID &id) {
                // A background context of the same container trashes and saves the copy; the tab
                // must follow through the store alone.
                auto other = m_container->newBackgroundContext();
                auto *copy = other->existingObject<BrickSet>(id);
                ASSERT_TRUE(copy);
                copy->setIsTrashed(true);
                copy->setTrashedDate(QDateTime::currentDateTimeUtc());
                ASSERT_TRUE(other->save().has_value());
                ASSERT_TRUE(rowsLeft(tab, 2));
            } },
    };
    // Each case gets a new set number by incrementing this, so the copies of earlier cases, one of
    // them trashed, are not in the new tab's list.
    int number = 70000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        // Three copies of a set of their own, the middle one selected.
        m_set = catalogSet(QStringLiteral("%1-1").arg(++number), QStringLiteral("Airplane"));
        std::vector<ObjectID> copies;
        // Added 3, 2 and 1 days ago, so copies[0..2] are rows 0..2 in list order.
        for (const int daysAgo : { 3, 2, 1 })
            copies.push_back(storedCopy(daysAgo)->objectID());
        // The tab opens on the first copy, then a click on row 1 makes the middle copy the
        // selected one.
        InventoryTab *tab = makeTab(context().existingObject<BrickSet>(copies.front()));
        QListView *list = tab->listView();
        const QPoint onSecond = list->visualRect(tab->viewModel().copies().index(1, 0)).center();
        QTest::mouseMove(list->viewport(), onSecond);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onSecond);
        ASSERT_EQ(tab->viewModel().selectedCopy(), copies[1]);
        ASSERT_TRUE(tab->isEditorShown());

        // An ASSERT inside the lambda only returns from the lambda, so HasFatalFailure below stops
        // the loop.
        c.trash(tab, copies[1]);
        if (HasFatalFailure())
            return;
        // Waits until nothing is pending, so the checks see the final state of the store and of
        // the tab.
        ASSERT_TRUE(waitUntil([this] { return m_container->pendingChanges().isSettled(); }));
        drainEvents();

        // Only the middle copy, index 1, is trashed; the message names the copy that differs.
        for (size_t i = 0; i < copies.size(); ++i)
            EXPECT_EQ(stored(copies[i])->isTrashed(), i == 1) << "copy " << i;
        EXPECT_EQ(tab->viewModel().count(), 2);
        EXPECT_FALSE(tab->viewModel().selectedCopy().has_value());
        EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
        // The editor holds no copy at all, so a stray click or key has nothing to edit.
        EXPECT_FALSE(tab->editor()->viewModel().copyID().has_value()) << "the editor holds no copy to edit";
        EXPECT_FALSE(tab->isEditorShown());
        EXPECT_TRUE(tab->selectPrompt()->isVisible());
        // The tab is hidden before the next case; it stays in m_tabs until TearDown.
        tab->hide();
    }
}

TEST_F(InventoryTabTest, TheChecklistButtonAsksForTheSelectedCopy)
{
    storedCopy(2);
    BrickSet *second = storedCopy(1);
    InventoryTab *tab = makeTab(second);
    // The tab opens on the second copy, but the list selects the oldest row first, so row 1 is
    // selected by hand.
    selectRow(tab, 1);
    QSignalSpy asked(tab, &InventoryTab::checklistRequested);
    tab->checklistButton()->click();
    ASSERT_EQ(asked.count(), 1);
    // The signal's first argument carries the selected copy's ObjectID.
    EXPECT_EQ(asked.front().front().value<ObjectID>(), second->objectID());
    EXPECT_EQ(Symbols::symbolOf(tab->checklistButton()), QStringLiteral("checklist"));
}

// The store refuses the edit: the failure is shown, the form keeps the edit marked unsaved and the view
// context the stored state. Leaving the copy (another copy, then another set: the tab goes) never drops
// it: it stays pending, coming back shows it marked, and once the store takes writes again it is stored by
// itself, without another keystroke.
TEST_F(InventoryTabTest, AFailedEditStaysPendingWhereverTheCollectorGoesAndIsStoredOnRecovery)
{
    // Two copies, so the collector can leave the failed copy and come back to it.
    BrickSet *first = storedCopy(2);
    BrickSet *second = storedCopy(1);
    InventoryTab *tab = makeTab(first);
    InventoryEditor *editor = tab->editor();
    // From here on every update of a BrickSet row is aborted by the trigger, so the notes edit
    // below fails.
    refuseCopyUpdates();
    QTest::keyClicks(editor->notesEdit(), QStringLiteral("kept"));
    // The wait ends when the editor's view model reports an error.
    ASSERT_TRUE(waitUntil([&] { return !editor->viewModel().error().isEmpty(); }));
    drainEvents();
    EXPECT_TRUE(editor->errorLabel()->isVisible());
    // The shown error contains the text for a refused write; the message prints the full label if
    // not.
    EXPECT_TRUE(editor->errorLabel()->text().contains(StoreError::causeText(StoreError::Cause::writeRefused)))
        << qPrintable(editor->errorLabel()->text());
    EXPECT_TRUE(editor->unsavedLabel()->isVisible());
    EXPECT_TRUE(editor->viewModel().hasUnsavedChanges());
    EXPECT_EQ(editor->notesEdit()->toPlainText(), QStringLiteral("kept"));
    EXPECT_FALSE(stored(first->objectID())->notes().has_value());
    // The store still has no notes and the test's context holds no changes, so the failed edit
    // lives only in the form and in the pending changes.
    EXPECT_FALSE(context().hasChanges());

    // Another copy of the set, and back: the pending edit is shown again, marked.
    selectRow(tab, 1);
    // Selecting the other copy shows it with no unsaved mark; the failed edit stays with the first
    // copy.
    EXPECT_EQ(tab->viewModel().selectedCopy(), second->objectID());
    EXPECT_FALSE(editor->viewModel().hasUnsavedChanges());
    selectRow(tab, 0);
    // Coming back shows the failed notes again, still marked unsaved.
    EXPECT_EQ(editor->notesEdit()->toPlainText(), QStringLiteral("kept"));
    EXPECT_TRUE(editor->viewModel().hasUnsavedChanges());
    EXPECT_TRUE(editor->unsavedLabel()->isVisible());

    // Another set: the tab and its editor go; the edit stays pending.
    m_tabs.clear();
    drainEvents();
    // With the tab gone, the edit is still counted as one pending change, and the store still
    // lacks it.
    EXPECT_EQ(m_container->pendingChanges().pendingCount(), 1);
    EXPECT_FALSE(stored(first->objectID())->notes().has_value());

    // Without the trigger the store takes writes again; the pending edit is stored without any
    // further input.
    execOnStore("DROP TRIGGER refuse");
    ASSERT_TRUE(waitUntil([&] { return stored(first->objectID())->notes() == QStringLiteral("kept"); }));
    ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
    // A new tab on the same copy loads "kept" from the store, with nothing marked unsaved.
    InventoryTab *again = makeTab(first);
    EXPECT_FALSE(again->editor()->viewModel().hasUnsavedChanges());
    EXPECT_FALSE(again->editor()->unsavedLabel()->isVisible());
    EXPECT_EQ(again->editor()->notesEdit()->toPlainText(), QStringLiteral("kept"));
}

// A price text that does not read is never written, and never dropped either: it stays in the form, named
// by its hint, when the collector looks at another copy and comes back, until it is corrected. The other
// fields edited beside it are stored meanwhile.
TEST_F(InventoryTabTest, ARefusedPriceStaysWhereverTheCollectorGoesUntilCorrected)
{
    // A purchased copy with 7 stored, so the refused price can be seen to leave it in place.
    BrickSet *first = storedCopy(2, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setPricePaid(Decimal(7));
    });
    BrickSet *second = storedCopy(1);
    InventoryTab *tab = makeTab(first);
    InventoryEditor *editor = tab->editor();
    // Twenty digits, more than the price can store, so PriceText refuses it.
    const QString tooLong = QStringLiteral("12345678901234567890");
    editor->pricePaidField()->selectAll();
    QTest::keyClicks(editor->pricePaidField(), tooLong);
    // The notes are typed after the refused price, so both are in the form when the delay runs
    // out.
    QTest::keyClicks(editor->notesEdit(), QStringLiteral("boxed"));
    waitPastSaveDelay();
    ASSERT_TRUE(editor->viewModel().hasUnsavedChanges());
    // The notes reach the store although the price beside them is refused.
    EXPECT_EQ(stored(first->objectID())->notes(), QStringLiteral("boxed")) << "stored beside the refused price";

    selectRow(tab, 1);
    EXPECT_EQ(tab->viewModel().selectedCopy(), second->objectID());
    EXPECT_FALSE(editor->viewModel().hasUnsavedChanges());
    // The other copy shows no hint and no unsaved mark; the refused price belongs to the first
    // copy.
    EXPECT_FALSE(editor->pricePaidHintLabel()->isVisible());
    selectRow(tab, 0);
    EXPECT_EQ(editor->pricePaidField()->text(), tooLong);
    EXPECT_EQ(editor->notesEdit()->toPlainText(), QStringLiteral("boxed"));
    EXPECT_TRUE(editor->unsavedLabel()->isVisible());
    EXPECT_TRUE(editor->pricePaidHintLabel()->isVisible());
    // The hint text includes the refused digits; the message prints the hint if not.
    EXPECT_TRUE(editor->pricePaidHintLabel()->text().contains(tooLong))
        << qPrintable(editor->pricePaidHintLabel()->text());
    // The refused price is kept as one pending change, and that change is counted as held.
    EXPECT_EQ(m_container->pendingChanges().pendingCount(), 1);
    EXPECT_EQ(m_container->pendingChanges().heldCount(), 1);
    EXPECT_EQ(stored(first->objectID())->pricePaid(), Decimal(7));

    editor->pricePaidField()->selectAll();
    // "12" reads, so the held change is stored and the pending count falls to 0.
    QTest::keyClicks(editor->pricePaidField(), QStringLiteral("12"));
    ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().pendingCount() == 0; }));
    drainEvents();
    EXPECT_FALSE(editor->unsavedLabel()->isVisible());
    EXPECT_FALSE(editor->pricePaidHintLabel()->isVisible());
    EXPECT_FALSE(editor->errorLabel()->isVisible());
    const auto s = stored(first->objectID());
    // The store has 12 and the notes stored before, and no hint, error or unsaved mark remains.
    EXPECT_EQ(s->pricePaid(), Decimal(12));
    EXPECT_EQ(s->notes(), QStringLiteral("boxed"));
}

TEST_F(InventoryTabTest, FailedAddAndTrashAreShown)
{
    BrickSet *copy = storedCopy(1);
    InventoryTab *tab = makeTab(copy);
    // This trigger aborts inserts of BrickSet rows, so adding a copy fails while updates still
    // pass.
    execOnStore(
        R"(CREATE TRIGGER refuseInsert BEFORE INSERT ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    tab->addButton()->click();
    // The tab's own error label, not the editor's, reports the failed add.
    ASSERT_TRUE(waitUntil([&] { return tab->errorLabel()->isVisible(); }));
    EXPECT_TRUE(tab->errorLabel()->text().contains(StoreError::causeText(StoreError::Cause::writeRefused)));
    // The list keeps its one copy and the test's context holds no changes.
    EXPECT_EQ(tab->viewModel().count(), 1);
    EXPECT_FALSE(context().hasChanges());

    refuseCopyUpdates();
    // With updates refused too, a move to the trash asked of the view model fails as well.
    tab->viewModel().moveToTrash(copy->objectID());
    ASSERT_TRUE(waitUntil([&] { return !tab->viewModel().error().isEmpty(); }));
    // The label is compared as a prefix against the trash-failed text formatted with an empty
    // argument.
    EXPECT_TRUE(tab->errorLabel()->text().startsWith(qtTrId("detail.inventory.trashFailed").arg(QString())));
    drainEvents();
    EXPECT_EQ(tab->viewModel().count(), 1);
    // The copy stays listed and outside the trash in the store.
    EXPECT_FALSE(stored(copy->objectID())->isTrashed());
}

// Tab and Shift+Tab into the form from outside it bring the control that takes the focus into view, wherever
// the form was scrolled.
TEST_F(InventoryTabTest, TheKeyboardEnteringTheFormFromOutsideScrollsItsControlIntoView)
{
    InventoryTab *tab = makeTab(storedCopy(1));
    // A height of 420 makes the form taller than its scroll area, so parts of it are out of view.
    tab->resize(900, 420);
    tab->activateWindow();
    // Keyboard focus and Tab moves need the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab));
    drainEvents();
    InventoryEditor *editor = tab->editor();
    auto *area = editor->findChild<QScrollArea *>();
    ASSERT_TRUE(area);
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the form scrolls";
    // True when the control's whole rectangle, mapped into the scroll area's viewport, lies inside
    // that viewport.
    const auto inView = [&](QWidget *control) {
        const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        return area->viewport()->rect().contains(shown);
    };
    // The control after the form in the focus chain.
    editor->trashButton()->setFocus(Qt::TabFocusReason);
    // Tab from the trash button finds the widget after the form in the focus chain; that widget is
    // outside the scroll area.
    QTest::keyClick(editor->trashButton(), Qt::Key_Tab);
    QWidget *after = QApplication::focusWidget();
    ASSERT_TRUE(after);
    ASSERT_FALSE(area->isAncestorOf(after));

    struct Case
    {
        const char *name;
        QWidget *from;
        Qt::Key key;
        int scrolledTo;
        QWidget *reached;
    };
    // Tab from the checklist button enters the form at its acquisition picker, starting scrolled
    // to the end. Shift+Tab from the widget after the form enters at the trash button, starting
    // scrolled to the top.
    const Case cases[] = {
        { "Tab, scrolled to the end", tab->checklistButton(), Qt::Key_Tab, bar->maximum(),
            editor->acquisitionTypeBox() },
        { "Shift+Tab, scrolled to the top", after, Qt::Key_Backtab, 0, editor->trashButton() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.from->setFocus(Qt::TabFocusReason);
        // The scroll position is set after the focus, so the start is out of view; the assertion
        // checks that.
        bar->setValue(c.scrolledTo);
        ASSERT_FALSE(inView(c.reached));
        QTest::keyClick(c.from, c.key);
        ASSERT_EQ(QApplication::focusWidget(), c.reached);
        // The control reached by the key must be fully in view, so the form scrolled as the focus
        // entered it.
        EXPECT_TRUE(inView(c.reached));
    }
}

TEST_F(InventoryTabTest, Screenshot)
{
    // A purchased, priced copy added thirty days ago and a used, disposed gift added ten days ago
    // fill the screenshot with two different rows.
    storedCopy(30, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::purchased);
        c->setAcquisitionDate(QDateTime(QDate(2022, 11, 25), QTime(12, 0), Qt::UTC));
        c->setAcquisitionSource(QStringLiteral("Brick store"));
        c->setPricePaid(Decimal::parse("99.99"));
        c->setPriceCurrency(QStringLiteral("EUR"));
        c->setOverallConditionValue(KestrovaCore::OverallCondition::new_);
        c->setBuiltStatusValue(KestrovaCore::BuiltStatus::neverBuilt);
    });
    BrickSet *used = storedCopy(10, [](BrickSet *c) {
        c->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::gift);
        c->setOverallConditionValue(KestrovaCore::OverallCondition::used);
        c->setBuiltStatusValue(KestrovaCore::BuiltStatus::built);
        c->setIsDisposed(true);
    });
    // The tab opens on the used copy, and a larger size shows the list and the editor side by side
    // in the saved screenshot.
    InventoryTab *tab = makeTab(used);
    tab->resize(1100, 760);
    saveScreenshot(tab, QStringLiteral("inventory-tab"));
}

} // namespace
