#include "ChecklistFixture.h"

#include "Models/CatalogColor.h"
#include "Models/CatalogPart.h"
#include "Models/CatalogSetPart.h"
#include "Models/PartInventoryEntry.h"
#include "Models/WishlistItem.h"
#include "Store/PendingChanges.h"
#include "ViewModels/PartsChecklistViewModel.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using VM = PartsChecklistViewModel;

class PartsChecklistViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_container = openMemoryStore();
        ASSERT_TRUE(m_container);
        m_catalog = std::make_unique<SharedCatalog>(kChecklistCatalogRows);
    }

    Context &context() { return m_container->viewContext(); }

    // Every count change handed to the pending changes is tried and its outcome is back.
    void settle()
    {
        EXPECT_TRUE(waitUntil([&] { return m_container->pendingChanges().isSettled(); }));
        drainEvents();
    }

    std::unique_ptr<VM> loaded(const QString &setNumber)
    {
        m_copy = makeCopy(context(), setNumber);
        return reloaded();
    }

    // A new view model of the same copy, loaded.
    std::unique_ptr<VM> reloaded()
    {
        auto vm = std::make_unique<VM>(*m_copy, *m_container, testEnvironment());
        EXPECT_TRUE(loadChecklist(*vm));
        return vm;
    }

    static const VM::ChecklistItem &item(const VM &vm, const QString &id)
    {
        for (const auto &candidate : vm.items())
            if (candidate.id == id)
                return candidate;
        ADD_FAILURE() << "no item " << id.toStdString();
        static const VM::ChecklistItem none;
        return none;
    }

    static QStringList ids(const QList<const VM::ChecklistItem *> &items)
    {
        QStringList list;
        for (const auto *i : items)
            list.append(i->id);
        return list;
    }

    // Counts as another context reads them from the store file.
    int storedEntries()
    {
        auto reader = m_container->newBackgroundContext();
        return storeCount(*reader, PartInventoryEntry::fetchRequest());
    }

    std::unique_ptr<Container> m_container;
    std::unique_ptr<SharedCatalog> m_catalog;
    BrickSet *m_copy = nullptr;
};

TEST_F(PartsChecklistViewModelTest, LoadTakesTheNewestInventoryWithoutSparesAndFallsBackForUnknownRows)
{
    auto vm = std::make_unique<VM>(*makeCopy(context(), QStringLiteral("1000-1")), *m_container, testEnvironment());
    EXPECT_TRUE(vm->isLoading());
    EXPECT_TRUE(vm->items().empty());
    QSignalSpy loading(vm.get(), &VM::isLoadingChanged);
    ASSERT_TRUE(loadChecklist(*vm));
    EXPECT_EQ(loading.count(), 1);
    // Seven regular lines of version 2; the spare 3001 Red and version 1 are left out.
    ASSERT_EQ(vm->items().size(), 7u);
    EXPECT_EQ(vm->totalRequired(), 2 + 8 + 4 + 4 + 1 + 0 + 3);
    const auto &red = item(*vm, QStringLiteral("3001-4"));
    EXPECT_EQ(red.quantity, 2);
    EXPECT_EQ(red.partName, QStringLiteral("Brick 2 x 4"));
    EXPECT_EQ(red.colorName, QStringLiteral("Red"));
    EXPECT_EQ(red.colorHex, QStringLiteral("C91A09"));
    EXPECT_EQ(red.category, QStringLiteral("Bricks"));
    EXPECT_FALSE(red.imgURL.has_value());
    EXPECT_EQ(vm->imageURL(red), QStringLiteral("https://cdn.rebrickable.com/media/parts/ldraw/4/3001.png"));
    const auto &blue = item(*vm, QStringLiteral("3001-1"));
    EXPECT_EQ(vm->imageURL(blue), QStringLiteral("https://127.0.0.1:9/parts/3001-blue.png"));
    // Neither the part nor the colour -1 is in the catalog; the key keeps the minus sign.
    const auto &unknown = item(*vm, QStringLiteral("9999--1"));
    EXPECT_EQ(unknown.partName, QStringLiteral("9999"));
    EXPECT_EQ(unknown.colorName, QStringLiteral("Unknown"));
    EXPECT_EQ(unknown.colorHex, QStringLiteral("808080"));
    EXPECT_EQ(unknown.category, QStringLiteral("Other"));
    EXPECT_EQ(vm->title(), QStringLiteral("Set 1000-1"));
}

// The catalog is read on the catalog pool, never on the GUI thread: while every thread of the pool is taken,
// load() returns at once, still loading, and the lines come once a thread is free.
TEST_F(PartsChecklistViewModelTest, TheCatalogIsReadOnTheCatalogPool)
{
    QThreadPool &pool = testCatalogPool();
    const int threads = pool.maxThreadCount();
    QSemaphore taken;
    QSemaphore release;
    for (int i = 0; i < threads; ++i)
        pool.start([&] {
            taken.release();
            release.acquire();
        });
    const bool allTaken = taken.tryAcquire(threads, 20000);
    auto vm = std::make_unique<VM>(*makeCopy(context(), QStringLiteral("1000-1")), *m_container, testEnvironment());
    vm->load();
    const bool stillLoading = vm->isLoading();
    const bool noLines = vm->items().empty();
    release.release(threads);
    ASSERT_TRUE(allTaken);
    EXPECT_TRUE(stillLoading);
    EXPECT_TRUE(noLines);
    ASSERT_TRUE(waitUntil([&] { return !vm->isLoading(); }));
    EXPECT_EQ(vm->items().size(), 7u);
}

TEST_F(PartsChecklistViewModelTest, NothingToLoadEndsWithoutLines)
{
    struct Case
    {
        const char *name;
        QString setNumber; // empty: a copy without a catalog set
        bool withCatalog;
    };
    const Case cases[] = {
        { "spare lines only", QStringLiteral("2000-1"), true },
        { "a set the catalog lacks", QStringLiteral("777-1"), true },
        { "no catalog set", QString(), true },
        { "no catalog", QStringLiteral("1000-1"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withCatalog)
            m_catalog.reset();
        auto vm = loaded(c.setNumber);
        EXPECT_FALSE(vm->isLoading());
        EXPECT_TRUE(vm->items().empty());
        EXPECT_EQ(vm->totalRequired(), 0);
        EXPECT_EQ(vm->completionPercent(), 0);
    }
    EXPECT_EQ(loaded(QString())->title(), QStringLiteral("Unknown Set"));
}

// Counts at the bounds of an item of quantity 2: each step saves at once and raises the revision only when
// it changed a count.
TEST_F(PartsChecklistViewModelTest, IncrementAndDecrementStopAtTheBounds)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    const auto &red = item(*vm, QStringLiteral("3001-4"));
    struct Step
    {
        bool up;
        int owned;
        qint64 revision;
        bool hasEntry;
    };
    const Step steps[] = {
        { false, 0, 0, false }, // nothing to take away
        { true, 1, 1, true }, // creates the entry
        { true, 2, 2, true },
        { true, 2, 2, true }, // full: no change
        { false, 1, 3, true },
        { false, 0, 4, false }, // from 1 the entry goes
        { false, 0, 4, false },
    };
    int index = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(index++);
        step.up ? vm->increment(red) : vm->decrement(red);
        settle();
        EXPECT_EQ(vm->ownedCount(red), step.owned);
        EXPECT_EQ(vm->revision(), step.revision);
        EXPECT_EQ(vm->entriesByKey().contains(red.id), step.hasEntry);
        EXPECT_EQ(vm->isComplete(red), step.owned >= 2);
        EXPECT_FALSE(context().hasChanges());
        EXPECT_EQ(storedEntries(), step.hasEntry ? 1 : 0);
    }
}

TEST_F(PartsChecklistViewModelTest, TheFirstIncrementCreatesTheMissingCatalogObjects)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    vm->increment(item(*vm, QStringLiteral("3001-4")));
    settle();
    auto reader = m_container->newBackgroundContext();
    const auto lines = reader->fetch<CatalogSetPart>(CatalogSetPart::fetchRequest());
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 1);
    const CatalogSetPart *line = lines->first();
    EXPECT_EQ(line->quantity(), 2);
    EXPECT_FALSE(line->isSpare());
    ASSERT_TRUE(line->catalogPart());
    EXPECT_EQ(line->catalogPart()->partNumber(), QStringLiteral("3001"));
    EXPECT_EQ(line->catalogPart()->name(), QStringLiteral("Brick 2 x 4"));
    ASSERT_TRUE(line->catalogColor());
    EXPECT_EQ(line->catalogColor()->colorID(), 4);
    EXPECT_EQ(line->catalogColor()->hexCode(), QStringLiteral("C91A09"));
    ASSERT_TRUE(line->catalogSet());
    EXPECT_EQ(line->catalogSet()->setNumber(), QStringLiteral("1000-1"));

    // The blue line shares the part, not the colour or line.
    vm->increment(item(*vm, QStringLiteral("3001-1")));
    settle();
    EXPECT_EQ(storeCount(*reader, CatalogPart::fetchRequest()), 1);
    EXPECT_EQ(storeCount(*reader, CatalogColor::fetchRequest()), 2);
    EXPECT_EQ(storeCount(*reader, CatalogSetPart::fetchRequest()), 2);
}

// Counts come back under the same key after a reload, also for colour -1 and a part the catalog lacks.
TEST_F(PartsChecklistViewModelTest, CountsSurviveAReloadUnderTheirKeys)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    for (const char *id : { "9999--1", "9999--1", "3003-320" })
        vm->increment(item(*vm, QString::fromLatin1(id)));
    settle();
    auto again = reloaded();
    EXPECT_EQ(again->ownedCount(item(*again, QStringLiteral("9999--1"))), 2);
    EXPECT_EQ(again->ownedCount(item(*again, QStringLiteral("3003-320"))), 1);
    EXPECT_EQ(again->totalOwned(), 3);
    EXPECT_EQ(again->revision(), 0);
}

// Two stored entries of one key: the one fetched later wins, neither is deleted. An entry of a line no
// longer in the inventory still counts towards the owned total.
TEST_F(PartsChecklistViewModelTest, LaterDuplicateEntriesReplaceEarlierOnesAndStaleEntriesStillCount)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    auto *line = context().insert<CatalogSetPart>();
    line->setCatalogSet(m_copy->catalogSet());
    line->setCatalogPart(
        PartsChecklistViewModel::findOrCreatePart(context(), QStringLiteral("3001"), QStringLiteral("Brick 2 x 4")));
    line->setCatalogColor(
        PartsChecklistViewModel::findOrCreateColor(context(), 4, QStringLiteral("Red"), QStringLiteral("C91A09")));
    line->setQuantity(2);
    for (int owned : { 1, 2 }) {
        auto *entry = context().insert<PartInventoryEntry>();
        entry->setBrickSet(m_copy);
        entry->setCatalogSetPart(line);
        entry->setQuantityOwned(owned);
        ASSERT_TRUE(context().save().has_value());
    }
    auto *gone = context().insert<CatalogSetPart>();
    gone->setCatalogSet(m_copy->catalogSet());
    gone->setCatalogPart(
        PartsChecklistViewModel::findOrCreatePart(context(), QStringLiteral("4000"), QStringLiteral("Old Part")));
    gone->setCatalogColor(
        PartsChecklistViewModel::findOrCreateColor(context(), 4, QStringLiteral("Red"), QStringLiteral("C91A09")));
    gone->setQuantity(40);
    auto *stale = context().insert<PartInventoryEntry>();
    stale->setBrickSet(m_copy);
    stale->setCatalogSetPart(gone);
    stale->setQuantityOwned(30);
    // An entry without a line is skipped.
    auto *loose = context().insert<PartInventoryEntry>();
    loose->setBrickSet(m_copy);
    loose->setQuantityOwned(5);
    ASSERT_TRUE(context().save().has_value());

    auto again = reloaded();
    EXPECT_EQ(again->ownedCount(item(*again, QStringLiteral("3001-4"))), 2);
    EXPECT_EQ(again->entriesByKey().size(), 2);
    EXPECT_EQ(again->totalOwned(), 32);
    EXPECT_GT(again->totalOwned(), again->totalRequired());
    EXPECT_EQ(again->completionPercent(), 100);
    EXPECT_EQ(storedEntries(), 4);
}

TEST_F(PartsChecklistViewModelTest, TwoLinesOfOneKeyShareOneCount)
{
    auto vm = loaded(QStringLiteral("3000-1"));
    ASSERT_EQ(vm->items().size(), 2u);
    const auto &first = vm->items()[0];
    const auto &second = vm->items()[1];
    ASSERT_EQ(first.id, second.id);
    vm->increment(first);
    settle();
    EXPECT_EQ(vm->ownedCount(first), 1);
    EXPECT_EQ(vm->ownedCount(second), 1);
    EXPECT_EQ(storedEntries(), 1);
}

TEST_F(PartsChecklistViewModelTest, MarkAllAndResetAllActOnEveryLine)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    vm->setFilterMode(VM::FilterMode::incomplete);
    vm->setSearchText(QStringLiteral("plate"));
    QSignalSpy counts(vm.get(), &VM::ownedCountsChanged);
    vm->markAllComplete();
    settle();
    EXPECT_EQ(vm->revision(), 1);
    EXPECT_EQ(vm->completedCount(), 7);
    EXPECT_EQ(vm->totalOwned(), vm->totalRequired());
    EXPECT_EQ(vm->completionPercent(), 100);
    EXPECT_EQ(storedEntries(), 6) << "no entry for the line of quantity 0";
    ASSERT_EQ(counts.count(), 1);
    EXPECT_TRUE(counts.front().front().toStringList().isEmpty());
    EXPECT_TRUE(vm->filteredItems().isEmpty());

    vm->resetAll();
    settle();
    EXPECT_EQ(vm->revision(), 2);
    EXPECT_TRUE(vm->entriesByKey().isEmpty());
    EXPECT_EQ(vm->totalOwned(), 0);
    // The quantity-0 line is complete without an entry.
    EXPECT_EQ(vm->completedCount(), 1);
    EXPECT_EQ(storedEntries(), 0);
    vm->resetAll();
    settle();
    EXPECT_EQ(vm->revision(), 3);
}

TEST_F(PartsChecklistViewModelTest, WithoutACatalogSetOnlyExistingEntriesChange)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    vm->increment(item(*vm, QStringLiteral("3020-4")));
    settle();
    m_copy->setCatalogSet(nullptr);
    vm->increment(item(*vm, QStringLiteral("3001-4")));
    settle();
    EXPECT_EQ(vm->revision(), 1);
    EXPECT_FALSE(vm->entriesByKey().contains(QStringLiteral("3001-4")));
    vm->markAllComplete();
    settle();
    EXPECT_EQ(vm->revision(), 2);
    EXPECT_EQ(vm->ownedCount(item(*vm, QStringLiteral("3020-4"))), 4);
    EXPECT_EQ(vm->entriesByKey().size(), 1);
}

TEST_F(PartsChecklistViewModelTest, AQuantityZeroLineIsCompleteAndCannotBeCounted)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    const auto &none = item(*vm, QStringLiteral("3710-15"));
    EXPECT_TRUE(vm->isComplete(none));
    vm->increment(none);
    settle();
    EXPECT_EQ(vm->revision(), 0);
    EXPECT_TRUE(vm->entriesByKey().isEmpty());
}

TEST_F(PartsChecklistViewModelTest, CompletionPercentIsIntegerAndCapped)
{
    struct Case
    {
        qint64 owned;
        qint64 required;
        int percent;
    };
    const Case cases[] = { { 2, 3, 66 }, { 29, 100, 29 }, { 999, 1000, 99 }, { 3, 3, 100 }, { 5, 3, 100 }, { 0, 3, 0 },
        { 0, 0, 0 }, { 4, 0, 0 }, { 1, 7, 14 }, { 57, 100, 57 } };
    for (const Case &c : cases)
        EXPECT_EQ(VM::completionPercent(c.owned, c.required), c.percent) << c.owned << " of " << c.required;
}

TEST_F(PartsChecklistViewModelTest, StatusFilterFollowsCompleteness)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    const auto &red = item(*vm, QStringLiteral("3001-4")); // quantity 2
    vm->increment(red);
    settle();
    vm->increment(item(*vm, QStringLiteral("3039-0"))); // quantity 1: complete
    vm->setSortBy(VM::SortMode::partNumber);
    struct Case
    {
        VM::FilterMode mode;
        QStringList shown;
    };
    const Case cases[] = {
        { VM::FilterMode::complete, { "3039-0", "3710-15" } },
        { VM::FilterMode::incomplete, { "3001-4", "3001-1", "3003-320", "3020-4", "9999--1" } },
    };
    for (const Case &c : cases) {
        vm->setFilterMode(c.mode);
        QStringList shown = ids(vm->filteredItems());
        // 3001 Red and Blue tie on the part number: compare as sets where they are.
        std::sort(shown.begin(), shown.end());
        QStringList expected = c.shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << VM::rawValue(c.mode).toStdString();
    }
    vm->increment(red);
    settle();
    vm->setFilterMode(VM::FilterMode::complete);
    EXPECT_TRUE(ids(vm->filteredItems()).contains(QStringLiteral("3001-4")));
}

TEST_F(PartsChecklistViewModelTest, SearchLowerCasesAndMatchesAnyOfFourFields)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    vm->setSortBy(VM::SortMode::partNumber);
    struct Case
    {
        QString text;
        QStringList shown;
    };
    const Case cases[] = {
        { QStringLiteral("BRICK"), { "3001-4", "3001-1", "3003-320", "3039-0" } }, // "Bricks Sloped" category
        { QStringLiteral("300"), { "3001-4", "3001-1", "3003-320" } },
        { QStringLiteral("red"), { "3001-4", "3003-320", "3020-4" } }, // Red, Dark Red
        { QStringLiteral("PLATES"), { "3020-4", "3710-15" } },
        { QStringLiteral("other"), { "9999--1" } },
        { QStringLiteral(" 2 x 4"), { "3001-4", "3001-1", "3020-4" } },
        { QStringLiteral("xyz"), {} },
        { QString(), { "3001-4", "3001-1", "3003-320", "3020-4", "3039-0", "3710-15", "9999--1" } },
    };
    for (const Case &c : cases) {
        vm->setSearchText(c.text);
        QStringList shown = ids(vm->filteredItems());
        std::sort(shown.begin(), shown.end());
        QStringList expected = c.shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << c.text.toStdString();
    }
}

// The search form and the name sort key of a text are those of the Unicode lower-case mapping and case
// folding, for ASCII texts (read the short way) as for any other.
TEST(PartLinesTest, SearchFormsAndNameKeysFollowTheUnicodeMappings)
{
    const QCollator collator = PartLines::nameCollator();
    const QString texts[] = { QString(), QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"),
        QStringLiteral("brick 2 X 4"), QStringLiteral("TECHNIC, AXLE 3 [WITH STUD]"), QStringLiteral("@Z[a`z{"),
        QStringLiteral("Éclair Bleu"), QStringLiteral("Straße"), QStringLiteral("ΣΊΣΥΦΟΣ"), QStringLiteral("İstanbul"),
        QStringLiteral("Plate\u00A0ABC") };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(PartLines::searchFolded(text), text.toLower());
        EXPECT_EQ(PartLines::nameSortKey(collator, text).compare(collator.sortKey(text.toCaseFolded())), 0);
    }
}

TEST_F(PartsChecklistViewModelTest, SortOrders)
{
    auto vm = loaded(QStringLiteral("10-1"));
    struct Case
    {
        VM::SortMode mode;
        QStringList order;
    };
    // Names "Tile 10", "Tile 9", "Brick 2 x 4" (3001) and "brick 2 X 4" (3001a): case-insensitive (the two
    // bricks are equal and keep catalog order), digits one at a time.
    const Case cases[] = {
        { VM::SortMode::name, { "3001-0", "3001a-0", "10-0", "9-0" } },
        { VM::SortMode::partNumber, { "10-0", "3001-0", "3001a-0", "9-0" } },
    };
    for (const Case &c : cases) {
        vm->setSortBy(c.mode);
        EXPECT_EQ(ids(vm->filteredItems()), c.order) << VM::rawValue(c.mode).toStdString();
    }

    auto station = loaded(QStringLiteral("1000-1"));
    station->setSortBy(VM::SortMode::quantity);
    QList<qint32> quantities;
    for (const auto *i : station->filteredItems())
        quantities.append(i->quantity);
    EXPECT_EQ(quantities, (QList<qint32> { 8, 4, 4, 3, 2, 1, 0 }));
    // Equal quantities keep the catalog order (3003 before 3020).
    const QStringList byQuantity = ids(station->filteredItems());
    EXPECT_LT(byQuantity.indexOf(QStringLiteral("3003-320")), byQuantity.indexOf(QStringLiteral("3020-4")));

    // Completion: untouched lines keep catalog order; a touched line moves behind them, complete lines last.
    station->setSortBy(VM::SortMode::completion);
    QStringList catalogOrder;
    for (const auto &i : station->items())
        catalogOrder.append(i.id);
    EXPECT_EQ(ids(station->filteredItems()), catalogOrder);
    station->increment(item(*station, QStringLiteral("3003-320")));
    station->increment(item(*station, QStringLiteral("3039-0")));
    const QStringList touched = ids(station->filteredItems());
    EXPECT_EQ(touched.mid(touched.size() - 2), (QStringList { "3003-320", "3039-0" }));
}

TEST_F(PartsChecklistViewModelTest, NameSortComparesWithoutCase)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    vm->setSortBy(VM::SortMode::name);
    const QStringList order = ids(vm->filteredItems());
    // 9999, Brick 2 x 2, Brick 2 x 4 (twice), plate 1 x 4, Plate 2 x 4, Slope 45 2 x 2.
    EXPECT_EQ(order.first(), QStringLiteral("9999--1"));
    EXPECT_EQ(order.mid(1, 1), QStringList { "3003-320" });
    EXPECT_EQ(order.mid(4), (QStringList { "3710-15", "3020-4", "3039-0" }));
}

TEST_F(PartsChecklistViewModelTest, ColorAndCategorySelectionsNarrowEachOther)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    auto colorNames = [&] {
        QStringList names;
        for (const auto &c : vm->availableColors())
            names.append(c.name);
        return names;
    };
    EXPECT_EQ(colorNames(), (QStringList { "Black", "Blue", "Dark Red", "Red", "Unknown", "White" }));
    EXPECT_EQ(vm->availableCategories(), (QStringList { "Bricks", "Bricks Sloped", "Other", "Plates" }));

    // Red, then Bricks: red bricks only.
    vm->toggleColor(4);
    EXPECT_EQ(vm->availableCategories(), (QStringList { "Bricks", "Plates" }));
    vm->toggleCategory(QStringLiteral("Bricks"));
    EXPECT_EQ(vm->selectedColors(), QSet<qint64> { 4 });
    EXPECT_EQ(ids(vm->filteredItems()), QStringList { "3001-4" });

    // Sloped bricks have no red: Red is dropped and every sloped brick shows.
    vm->clearFilters();
    vm->toggleColor(4);
    vm->toggleCategory(QStringLiteral("Bricks Sloped"));
    EXPECT_TRUE(vm->selectedColors().isEmpty());
    EXPECT_EQ(ids(vm->filteredItems()), QStringList { "3039-0" });

    // Plates, then Blue (no blue plate): Plates goes and does not come back when Blue goes.
    vm->clearFilters();
    vm->toggleCategory(QStringLiteral("Plates"));
    EXPECT_EQ(colorNames(), (QStringList { "Red", "White" }));
    vm->toggleColor(1);
    EXPECT_TRUE(vm->selectedCategories().isEmpty());
    vm->toggleColor(1);
    EXPECT_TRUE(vm->selectedCategories().isEmpty());
    EXPECT_TRUE(vm->selectedColors().isEmpty());

    // clearFilters leaves status, search, sort and grouping alone.
    vm->setFilterMode(VM::FilterMode::complete);
    vm->setSearchText(QStringLiteral("x"));
    vm->setSortBy(VM::SortMode::quantity);
    vm->setGroupBy(VM::GroupMode::category);
    vm->toggleColor(4);
    vm->clearFilters();
    EXPECT_EQ(vm->filterMode(), VM::FilterMode::complete);
    EXPECT_EQ(vm->searchText(), QStringLiteral("x"));
    EXPECT_EQ(vm->sortBy(), VM::SortMode::quantity);
    EXPECT_EQ(vm->groupBy(), VM::GroupMode::category);
    EXPECT_TRUE(vm->selectedColors().isEmpty());
}

TEST_F(PartsChecklistViewModelTest, ListKeyNamesSelectionsStatusAndSearch)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    EXPECT_EQ(vm->listKey(), QStringLiteral("list-[]-[]-All-"));
    vm->setSelectedColors({ 15, 4 });
    vm->setFilterMode(VM::FilterMode::incomplete);
    vm->setSearchText(QStringLiteral("2x4"));
    EXPECT_EQ(vm->listKey(), QStringLiteral("list-[4, 15]-[]-Missing-2x4"));
    vm->setSelectedColors({});
    vm->setSelectedCategories({ QStringLiteral("Plates"), QStringLiteral("A \"B\" \\C") });
    vm->setSearchText(QString());
    EXPECT_EQ(vm->listKey(), QStringLiteral("list-[]-[\"A \\\"B\\\" \\\\C\", \"Plates\"]-Missing-"));
    const QString before = vm->listKey();
    vm->setSortBy(VM::SortMode::completion);
    vm->setGroupBy(VM::GroupMode::none);
    vm->increment(item(*vm, QStringLiteral("3020-4")));
    settle();
    EXPECT_EQ(vm->listKey(), before);
}

// Writing a value equal to the current one notifies nobody.
TEST_F(PartsChecklistViewModelTest, EqualWritesDoNotNotify)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    QSignalSpy search(vm.get(), &VM::searchTextChanged);
    QSignalSpy colors(vm.get(), &VM::selectedColorsChanged);
    QSignalSpy sort(vm.get(), &VM::sortByChanged);
    vm->setSearchText(QString());
    vm->setSelectedColors({});
    vm->setSortBy(VM::SortMode::name);
    EXPECT_EQ(search.count() + colors.count() + sort.count(), 0);
    vm->setSearchText(QStringLiteral("a"));
    vm->setSelectedColors({ 1 });
    vm->setSortBy(VM::SortMode::quantity);
    EXPECT_EQ(search.count() + colors.count() + sort.count(), 3);
}

TEST_F(PartsChecklistViewModelTest, GroupsFollowCodePointOrder)
{
    auto vm = loaded(QStringLiteral("1000-1"));
    const auto shown = vm->filteredItems();
    QStringList colorTitles;
    for (const auto &section : PartLines::groupedByColor(shown))
        colorTitles.append(section.title);
    EXPECT_EQ(colorTitles, (QStringList { "Black", "Blue", "Dark Red", "Red", "Unknown", "White" }));
    QStringList categoryTitles;
    qsizetype lines = 0;
    for (const auto &section : PartLines::groupedByCategory(shown)) {
        categoryTitles.append(section.title);
        lines += section.lines.size();
    }
    EXPECT_EQ(categoryTitles, (QStringList { "Bricks", "Bricks Sloped", "Other", "Plates" }));
    EXPECT_EQ(lines, shown.size());

    // A name with a small first letter comes after every capitalised one.
    PartLine a { QStringLiteral("1-5"), QStringLiteral("1"), QStringLiteral("x"), 5, QStringLiteral("yellow"),
        QStringLiteral("FFFF00"), QStringLiteral("b"), 1, false, std::nullopt };
    PartLine b { QStringLiteral("2-6"), QStringLiteral("2"), QStringLiteral("y"), 6, QStringLiteral("Zinc"),
        QStringLiteral("AAAAAA"), QStringLiteral("B"), 1, false, std::nullopt };
    const auto sections = PartLines::groupedByColor({ &a, &b });
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].title, QStringLiteral("Zinc"));
    EXPECT_EQ(sections[0].colorHex, QStringLiteral("AAAAAA"));
    EXPECT_EQ(PartLines::groupedByCategory({ &a, &b }).first().title, QStringLiteral("B"));
}

// Counts whose save the store refuses stay pending and marked wherever they are shown, also in a
// checklist opened afterwards, while the store holds none of them; once the store takes writes again they
// are stored by themselves (the retry timer), and the marks and the failure text clear.
TEST(PartsChecklistSaveTest, RefusedCountsStayPendingAndAreStoredOnceTheStoreRecovers)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("Kestrova.sqlite").string());
    std::unique_ptr<Container> container = openStoreFile(path);
    ASSERT_TRUE(container);
    SharedCatalog catalog(kChecklistCatalogRows);
    BrickSet *copy = makeCopy(container->viewContext(), QStringLiteral("1000-1"));
    auto vm = std::make_unique<PartsChecklistViewModel>(*copy, *container, testEnvironment());
    ASSERT_TRUE(loadChecklist(*vm));

    auto exec = [&](const char *sql) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << sql;
    };
    auto storedEntries = [&] {
        auto reader = container->newBackgroundContext();
        const auto count = reader->count(PartInventoryEntry::fetchRequest());
        return count ? *count : -1;
    };
    PendingChanges &changes = container->pendingChanges();
    exec(R"(CREATE TRIGGER refuse BEFORE INSERT ON "PartInventoryEntry" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    QSignalSpy errors(vm.get(), &PartsChecklistViewModel::saveErrorChanged);
    vm->markAllComplete();
    ASSERT_TRUE(waitUntil([&] { return !vm->saveError().isEmpty(); }));
    EXPECT_EQ(vm->saveError(), StoreError::causeText(StoreError::Cause::writeRefused));
    EXPECT_EQ(vm->completionPercent(), 100);
    EXPECT_TRUE(vm->hasUnsavedCounts());
    EXPECT_TRUE(vm->isUnsaved(vm->items().front()));
    EXPECT_EQ(changes.pendingCount(), 1);
    EXPECT_EQ(storedEntries(), 0);
    EXPECT_FALSE(container->viewContext().hasChanges());

    // Closed and opened again: the pending counts and their failure, not a silent 100%.
    vm.reset();
    vm = std::make_unique<PartsChecklistViewModel>(*copy, *container, testEnvironment());
    ASSERT_TRUE(loadChecklist(*vm));
    EXPECT_EQ(vm->completionPercent(), 100);
    EXPECT_TRUE(vm->hasUnsavedCounts());
    EXPECT_FALSE(vm->saveError().isEmpty());

    exec("DROP TRIGGER refuse");
    ASSERT_TRUE(waitUntil([&] { return changes.pendingCount() == 0; }));
    drainEvents();
    EXPECT_EQ(storedEntries(), 6) << "every line but the one of quantity 0";
    EXPECT_FALSE(vm->hasUnsavedCounts());
    EXPECT_TRUE(vm->saveError().isEmpty());
    EXPECT_EQ(vm->completionPercent(), 100);
    EXPECT_EQ(vm->entriesByKey().size(), 6);
}

// Counts that cannot be read are not taken for none: the checklist says why and takes no change (a change
// would store over the real counts), and it reads them again at each change of the view context and, by
// itself, every few seconds; meanwhile the counts it read before stay shown. Once they read, it shows them
// and counts on from them.
TEST(PartsChecklistReadTest, CountsThatCannotBeReadTakeNoChangeAndAreReadAgain)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("Kestrova.sqlite").string());
    std::unique_ptr<Container> container = openStoreFile(path);
    ASSERT_TRUE(container);
    Context &view = container->viewContext();
    SharedCatalog catalog(kChecklistCatalogRows);
    BrickSet *copy = makeCopy(view, QStringLiteral("1000-1"));
    const QString blueKey = QStringLiteral("3001-1"); // 8 blue bricks
    PendingChanges &changes = container->pendingChanges();
    {
        PartsChecklistViewModel counting(*copy, *container, testEnvironment());
        ASSERT_TRUE(loadChecklist(counting));
        for (int i = 0; i < 5; ++i)
            counting.increment(*std::find_if(counting.items().begin(), counting.items().end(),
                [&](const PartLine &line) { return line.id == blueKey; }));
        ASSERT_TRUE(waitUntil([&] { return changes.isSettled() && changes.pendingCount() == 0; }));
    }
    // The owned counts in the store, as another context reads them.
    auto stored = [&] {
        auto reader = container->newBackgroundContext();
        const auto entries = reader->fetch<PartInventoryEntry>(PartInventoryEntry::fetchRequest());
        if (!entries)
            return QList<int> { -1 };
        QList<int> owned;
        for (const PartInventoryEntry *entry : *entries)
            owned.append(entry->quantityOwned());
        return owned;
    };
    ASSERT_EQ(stored(), QList<int> { 5 });
    const char *away = R"(ALTER TABLE "PartInventoryEntry" RENAME TO "PartInventoryEntry_away")";
    const char *back = R"(ALTER TABLE "PartInventoryEntry_away" RENAME TO "PartInventoryEntry")";

    execOnStoreFile(path, away);
    PartsChecklistViewModel vm(*copy, *container, testEnvironment());
    ASSERT_TRUE(loadChecklist(vm));
    ASSERT_EQ(vm.items().size(), 7u) << "the lines come from the catalog";
    auto line = [&] {
        return *std::find_if(
            vm.items().begin(), vm.items().end(), [&](const PartLine &line) { return line.id == blueKey; });
    };
    PartLine blue = line();
    EXPECT_FALSE(vm.readError().isEmpty());
    EXPECT_FALSE(vm.canCount());
    vm.increment(blue);
    vm.decrement(blue);
    vm.markAllComplete();
    vm.resetAll();
    EXPECT_EQ(vm.revision(), 0);
    EXPECT_FALSE(vm.hasUnsavedCounts());
    EXPECT_EQ(changes.pendingCount(), 0) << "nothing is handed on to be stored";

    // Readable again: the next change of the view context reads the counts, before any event loop pass.
    execOnStoreFile(path, back);
    EXPECT_FALSE(vm.readError().isEmpty()) << "nothing read again yet";
    auto *wish = view.insert<WishlistItem>();
    wish->setSetNumber(QStringLiteral("6080-1"));
    view.processPendingChanges();
    EXPECT_TRUE(vm.readError().isEmpty());
    EXPECT_TRUE(vm.canCount());
    EXPECT_EQ(vm.ownedCount(blue), 5);

    view.deleteObject(wish);
    view.processPendingChanges();

    // Unreadable at the next load: what was read stays shown; readable again, it is read by itself.
    execOnStoreFile(path, away);
    ASSERT_TRUE(loadChecklist(vm));
    blue = line();
    EXPECT_FALSE(vm.readError().isEmpty());
    EXPECT_EQ(vm.ownedCount(blue), 5);
    vm.increment(blue);
    EXPECT_EQ(vm.ownedCount(blue), 5);
    EXPECT_EQ(changes.pendingCount(), 0);
    execOnStoreFile(path, back);
    ASSERT_TRUE(waitUntil([&] { return vm.readError().isEmpty(); }));
    EXPECT_EQ(vm.ownedCount(blue), 5);
    EXPECT_EQ(stored(), QList<int> { 5 }) << "nothing was stored over the count";

    vm.increment(blue);
    ASSERT_TRUE(waitUntil([&] { return changes.isSettled() && changes.pendingCount() == 0; }));
    EXPECT_EQ(stored(), QList<int> { 6 });
    EXPECT_EQ(vm.ownedCount(blue), 6);
    EXPECT_FALSE(view.hasChanges());
}

} // namespace
