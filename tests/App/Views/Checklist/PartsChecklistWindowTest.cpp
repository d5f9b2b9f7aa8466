#include "ViewModels/ChecklistFixture.h"
#include "Views/ViewTestSupport.h"

#include "Models/CollectionModel.h"
#include "Models/PartInventoryEntry.h"
#include "Models/PersistenceController.h"
#include "Services/Images/ImageCacheService.h"
#include "Store/PendingChanges.h"
#include "Store/StoreTestSupport.h"
#include "ViewModels/OwnedSetsModel.h"
#include "ViewModels/PartListModel.h"
#include "ViewModels/PartsChecklistViewModel.h"
#include "ViewModels/PartsTabViewModel.h"
#include "Views/Checklist/CategoryFilterChip.h"
#include "Views/Checklist/ColorFilterChip.h"
#include "Views/Checklist/CompletionRing.h"
#include "Views/Checklist/PartRowDelegate.h"
#include "Views/Checklist/PartsChecklistWindow.h"
#include "Views/Checklist/PartsTab.h"
#include "Views/Common/EmptyStateView.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Main/ContentView.h"
#include "Views/SetList/SetListView.h"

#include <QAccessible>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <optional>
#include <tuple>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// Sets of these tests besides the shared fixture's: 4000-1 is one line of 3 bricks, 5000-1 one line of
// 100, 6000-1 has 300 lines in four colours, 7000-1 lines of four-digit quantities and one of 8, 8000-1 one
// brick and one spare.
std::string windowCatalogRows()
{
    std::string rows = kChecklistCatalogRows;
    rows += "INSERT INTO sets VALUES ('4000-1', 'Three Bricks', 2021, 1, 3, NULL), "
            "('5000-1', 'Hundred', 2021, 1, 100, NULL), ('6000-1', 'Long List', 2021, 1, 300, NULL), "
            "('7000-1', 'Big Bucket', 2021, 1, 2708, NULL), ('8000-1', 'One Brick', 2021, 1, 1, NULL);\n"
            "INSERT INTO inventories VALUES (6, 1, '4000-1'), (7, 1, '5000-1'), (8, 1, '6000-1'), (9, 1, '7000-1'), "
            "(10, 1, '8000-1');\n"
            "INSERT INTO inventory_parts VALUES (6, '3001', 4, 3, 0, NULL), (7, '3003', 1, 100, 0, NULL), "
            "(10, '3001', 4, 1, 0, NULL), (10, '3003', 1, 1, 1, NULL), "
            "(9, '3001', 4, 1500, 0, NULL), (9, '3003', 1, 1200, 0, NULL), (9, '3020', 4, 8, 0, NULL)";
    const char *colors[] = { "0", "1", "4", "15" };
    for (int i = 0; i < 300; ++i)
        rows += ", (8, 'p" + std::to_string(1000 + i) + "', " + colors[i % 4] + ", " + std::to_string(1 + i % 5)
            + ", 0, NULL)";
    rows += ";\n";
    return rows;
}

class PartsChecklistWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KestrovaApp::installTranslations();
        clearAllSettings();
        // Pictures come from a closed loopback port: nothing leaves the machine.
        Settings::shared().setValue(SettingKeys::catalogHost, QStringLiteral("127.0.0.1:9"));
        m_container = openMemoryStore();
        ASSERT_TRUE(m_container);
        m_catalog = std::make_unique<SharedCatalog>(windowCatalogRows());
        ImageCacheService::Configuration images;
        images.applicationFolder = QString::fromStdString(m_dir.path().string());
        images.catalogHost = QStringLiteral("127.0.0.1:9");
        images.brickLinkImageHost = QStringLiteral("127.0.0.1:9");
        m_images = std::make_unique<ImageCacheService>(images);
        parkPointer();
    }

    void TearDown() override
    {
        m_windows.clear();
        parkPointer();
        m_images->shutdown();
        m_catalog.reset();
        clearAllSettings();
    }

    Context &context() { return m_container->viewContext(); }

    // The pointer where no window is: a window opens without it over its list (which would hold its rows).
    static void parkPointer()
    {
        QCursor::setPos(QPoint(-1000, -1000));
        drainEvents();
    }

    PartsChecklistWindow *open(const QString &setNumber, QSize size = PartsChecklistWindow::defaultSize)
    {
        return openFor(makeCopy(context(), setNumber), size);
    }

    // A further checklist window of a copy.
    PartsChecklistWindow *openFor(BrickSet *copy, QSize size = PartsChecklistWindow::defaultSize)
    {
        auto vm = std::make_unique<PartsChecklistViewModel>(*copy, *m_container, testEnvironment());
        auto window
            = std::make_unique<PartsChecklistWindow>(copy->objectID().uriRepresentation(), std::move(vm), *m_images);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(size);
        testItemModels(window.get());
        window->show();
        EXPECT_TRUE(waitUntil([&] { return !window->viewModel()->isLoading(); }));
        drainEvents();
        m_windows.push_back(std::move(window));
        return m_windows.back().get();
    }

    static int rowOf(PartsChecklistWindow *window, const QString &key)
    {
        const PartListModel *model = window->listModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (const PartLine *line = model->line(row); line && line->id == key)
                return row;
        return -1;
    }

    // The centre of the plus or minus button drawn in the row of a line, in the list's viewport, the row
    // scrolled into view.
    static void findButton(PartsChecklistWindow *window, const QString &key, PartRowDelegate::Hit which, QPoint *center)
    {
        QListView *list = window->listView();
        const QModelIndex index = window->listModel()->index(rowOf(window, key));
        ASSERT_TRUE(index.isValid()) << key.toStdString();
        list->scrollTo(index);
        const QRect rect = list->visualRect(index);
        const auto geometry = window->rowDelegate()->geometry(rect, index, list->font());
        const QRect button = which == PartRowDelegate::Hit::plus ? geometry.plus : geometry.minus;
        ASSERT_EQ(window->rowDelegate()->hitTest(rect, index, list->font(), button.center()), which);
        *center = button.center();
    }

    // Clicks the plus or minus button drawn in the row of a line.
    static void clickButton(PartsChecklistWindow *window, const QString &key, PartRowDelegate::Hit which)
    {
        QPoint center;
        ASSERT_NO_FATAL_FAILURE(findButton(window, key, which, &center));
        QTest::mouseClick(window->listView()->viewport(), Qt::LeftButton, {}, center);
    }

    // The line of the row at a point of the list's viewport; null on a header or below the rows.
    static const PartLine *lineAt(PartsChecklistWindow *window, QPoint point)
    {
        return window->listModel()->line(window->listView()->indexAt(point).row());
    }

    // The keys of the lines listed, in row order.
    static QStringList listedKeys(PartsChecklistWindow *window)
    {
        QStringList keys;
        for (const PartLine *line : window->listModel()->lines())
            keys.append(line->id);
        return keys;
    }

    // The owned count of every line that has one, by line key.
    static QMap<QString, int> countedLines(PartsChecklistWindow *window)
    {
        QMap<QString, int> counts;
        for (const PartLine &line : window->viewModel()->items())
            if (const int owned = window->viewModel()->ownedCount(line))
                counts.insert(line.id, owned);
        return counts;
    }

    // Waits until the counts handed on are stored and the checklists have read them back.
    void waitForStoredCounts()
    {
        ASSERT_TRUE(waitUntil([&] { return m_container->pendingChanges().isSettled(); }));
        drainEvents();
    }

    int storedCount(int owned = -1)
    {
        auto reader = m_container->newBackgroundContext();
        FetchRequest request = PartInventoryEntry::fetchRequest();
        if (owned >= 0)
            request.setPredicate(key(QStringLiteral("quantityOwned")) == owned);
        return storeCount(*reader, request);
    }

    TempDir m_dir;
    std::unique_ptr<Container> m_container;
    std::unique_ptr<SharedCatalog> m_catalog;
    std::unique_ptr<ImageCacheService> m_images;
    std::vector<std::unique_ptr<PartsChecklistWindow>> m_windows;
};

// A click on + or − is saved at once and redraws only the row of its line.
TEST_F(PartsChecklistWindowTest, PlusAndMinusSaveAtOnceAndRepaintTheirRow)
{
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    ASSERT_EQ(window->listView()->parentWidget()->findChild<QListView *>(), window->listView());
    QSignalSpy resets(window->listModel(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(window->listModel(), &QAbstractItemModel::dataChanged);
    const int row = rowOf(window, QStringLiteral("3020-4"));

    clickButton(window, QStringLiteral("3020-4"), PartRowDelegate::Hit::plus);
    EXPECT_TRUE(waitUntil([&] { return storedCount(1) == 1; }));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.front().at(0).toModelIndex().row(), row);
    EXPECT_EQ(changes.front().at(1).toModelIndex().row(), row);
    const PartLine &plate = *window->listModel()->line(row);
    EXPECT_EQ(window->rowDelegate()->countText(plate), QStringLiteral("1 of 4"));
    EXPECT_EQ(window->rowDelegate()->countColor(plate, window->palette()), ViewStyle::orange());
    EXPECT_EQ(window->piecesText(), QStringLiteral("1 of 22 pieces"));

    clickButton(window, QStringLiteral("3020-4"), PartRowDelegate::Hit::plus);
    EXPECT_TRUE(waitUntil([&] { return storedCount(2) == 1; }));
    clickButton(window, QStringLiteral("3020-4"), PartRowDelegate::Hit::minus);
    clickButton(window, QStringLiteral("3020-4"), PartRowDelegate::Hit::minus);
    // The row shows 0 at once, before the save of 0 is handed back; then the store holds no count.
    EXPECT_FALSE(window->rowDelegate()->canDecrement(plate));
    EXPECT_TRUE(waitUntil([&] { return storedCount() == 0 && m_container->pendingChanges().isSettled(); }));
    drainEvents();
    EXPECT_EQ(storedCount(), 0);
    EXPECT_FALSE(window->rowDelegate()->canDecrement(plate));
    EXPECT_EQ(window->rowDelegate()->countColor(plate, window->palette()), ViewStyle::secondaryText(window->palette()));
    // A click on the disabled minus changes nothing.
    clickButton(window, QStringLiteral("3020-4"), PartRowDelegate::Hit::minus);
    EXPECT_EQ(window->viewModel()->revision(), 4);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(PartsChecklistWindowTest, HeaderShowsTheIntegerPercentInItsColour)
{
    struct Case
    {
        QString set;
        int clicks; // on + of the set's only line; -1: mark all complete
        QString percent;
        QColor color;
        bool plusEnabled;
    };
    const Case cases[] = {
        { QStringLiteral("4000-1"), 0, QStringLiteral("0% complete"), QColor(), true },
        { QStringLiteral("4000-1"), 2, QStringLiteral("66% complete"), ViewStyle::orange(), true },
        { QStringLiteral("5000-1"), 29, QStringLiteral("29% complete"), ViewStyle::orange(), true },
        { QStringLiteral("4000-1"), -1, QStringLiteral("100% complete"), ViewStyle::green(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent.toStdString());
        PartsChecklistWindow *window = open(c.set);
        const QString key = window->viewModel()->items().front().id;
        if (c.clicks < 0) {
            auto *menu = window->findChild<QToolButton *>(QStringLiteral("checklistActions"))->menu();
            menu->findChild<QAction *>(QStringLiteral("markAllComplete"))->trigger();
        }
        for (int i = 0; i < c.clicks; ++i)
            clickButton(window, key, PartRowDelegate::Hit::plus);
        EXPECT_EQ(window->percentText(), c.percent);
        EXPECT_EQ(window->completionRing()->percent(), c.percent.section(u'%', 0, 0).toInt());
        const QColor expected = c.color.isValid() ? c.color : ViewStyle::secondaryText(window->palette());
        EXPECT_EQ(window->percentColor(), expected);
        EXPECT_EQ(window->completionRing()->arcColor(), expected);
        const PartLine &line = *window->listModel()->line(rowOf(window, key));
        EXPECT_EQ(window->rowDelegate()->canIncrement(line), c.plusEnabled);
        if (!c.plusEnabled) {
            EXPECT_EQ(window->partsText(), QStringLiteral("1 of 1 part"));
            EXPECT_DOUBLE_EQ(window->completionRing()->fraction(), 1.0);
            // A click on the disabled plus changes nothing.
            const qint64 revision = window->viewModel()->revision();
            clickButton(window, key, PartRowDelegate::Hit::plus);
            EXPECT_EQ(window->viewModel()->revision(), revision);
        }
    }
}

// The header's figures read in the singular for one line or piece of the set.
TEST_F(PartsChecklistWindowTest, HeaderFiguresReadInTheSingularForOne)
{
    const struct
    {
        const char *set;
        int clicks; // on + of the set's first line
        const char *parts;
        const char *pieces;
    } cases[] = {
        { "8000-1", 0, "0 of 1 part", "0 of 1 piece" }, { "8000-1", 1, "1 of 1 part", "1 of 1 piece" },
        { "4000-1", 1, "0 of 1 part", "1 of 3 pieces" },
        { "1000-1", 0, "1 of 7 parts", "0 of 22 pieces" }, // one line of quantity 0 is complete
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + c.parts);
        PartsChecklistWindow *window = open(QString::fromLatin1(c.set));
        for (int i = 0; i < c.clicks; ++i)
            clickButton(window, window->viewModel()->items().front().id, PartRowDelegate::Hit::plus);
        EXPECT_EQ(window->partsText(), QString::fromLatin1(c.parts));
        EXPECT_EQ(window->piecesText(), QString::fromLatin1(c.pieces));
    }
}

TEST_F(PartsChecklistWindowTest, TheCategoryBarNeedsTwoCategories)
{
    PartsChecklistWindow *single = open(QStringLiteral("4000-1"));
    auto *bar = single->findChild<QWidget *>(QStringLiteral("categoryBar"));
    EXPECT_FALSE(bar->isVisibleTo(single));
    EXPECT_TRUE(single->findChild<QWidget *>(QStringLiteral("colorBar"))->isVisibleTo(single));

    PartsChecklistWindow *station = open(QStringLiteral("1000-1"));
    auto *stationBar = station->findChild<QWidget *>(QStringLiteral("categoryBar"));
    EXPECT_TRUE(stationBar->isVisibleTo(station));
    EXPECT_EQ(stationBar->findChildren<CategoryFilterChip *>().size(), 4);
    // Blue is only on bricks: one category left, the bar goes.
    for (auto *chip : station->findChildren<ColorFilterChip *>())
        if (chip->property("colorID").toLongLong() == 1)
            chip->click();
    EXPECT_FALSE(stationBar->isVisibleTo(station));
    auto *clearColors = station->findChild<QToolButton *>(QStringLiteral("clearColors"));
    EXPECT_TRUE(clearColors->isVisibleTo(station));
    clearColors->click();
    EXPECT_FALSE(clearColors->isVisibleTo(station));
    EXPECT_TRUE(stationBar->isVisibleTo(station));
}

// A change of the list key rebuilds the list from the top; the grouping and the sort order keep its place.
TEST_F(PartsChecklistWindowTest, SearchScrollsToTopAndSortDoesNot)
{
    PartsChecklistWindow *window = open(QStringLiteral("6000-1"), QSize(900, 500));
    QScrollBar *bar = window->listView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2000);
    bar->setValue(1500);
    auto *sort = window->findChild<QComboBox *>(QStringLiteral("sortPicker"));
    sort->setCurrentIndex(sort->findText(QStringLiteral("Quantity")));
    emit sort->activated(sort->currentIndex());
    EXPECT_EQ(window->viewModel()->sortBy(), PartsChecklistViewModel::SortMode::quantity);
    EXPECT_EQ(bar->value(), 1500);

    QTest::keyClicks(window->findChild<QLineEdit *>(QStringLiteral("checklistSearch")), QStringLiteral("p1"));
    EXPECT_EQ(window->viewModel()->searchText(), QStringLiteral("p1"));
    EXPECT_EQ(bar->value(), 0);

    // A count change keeps the place too.
    bar->setValue(600);
    window->viewModel()->increment(window->viewModel()->items().front());
    EXPECT_EQ(bar->value(), 600);
    // So does a status change that changes the key? No: it rebuilds from the top.
    window->findChild<QPushButton *>(QStringLiteral("statusMissing"))->click();
    EXPECT_EQ(window->viewModel()->filterMode(), PartsChecklistViewModel::FilterMode::incomplete);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PartsChecklistWindowTest, EmptyAndNoMatchStates)
{
    PartsChecklistWindow *spares = open(QStringLiteral("2000-1"));
    auto *content = spares->findChild<QStackedWidget *>();
    EXPECT_EQ(content->currentWidget()->objectName(), QStringLiteral("noData"));

    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    content = window->findChild<QStackedWidget *>();
    EXPECT_EQ(content->currentWidget(), window->listView());
    window->viewModel()->toggleCategory(QStringLiteral("Plates"));
    window->viewModel()->setSearchText(QStringLiteral("slope"));
    EXPECT_EQ(content->currentWidget()->objectName(), QStringLiteral("noMatch"));
    window->findChild<QPushButton *>(QStringLiteral("clearFilters"))->click();
    EXPECT_TRUE(window->viewModel()->selectedCategories().isEmpty());
    EXPECT_EQ(content->currentWidget(), window->listView());
    // With only the search hiding every line, clearing the filters leaves the state.
    window->viewModel()->setSearchText(QStringLiteral("nothing like it"));
    window->findChild<QPushButton *>(QStringLiteral("clearFilters"))->click();
    EXPECT_EQ(content->currentWidget()->objectName(), QStringLiteral("noMatch"));
}

TEST_F(PartsChecklistWindowTest, GroupedRowsLeaveOutTheGroupedField)
{
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    const PartListModel *model = window->listModel();
    QStringList headers;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->isHeader(row))
            headers.append(model->index(row).data().toString());
    EXPECT_EQ(headers, (QStringList { "Black", "Blue", "Dark Red", "Red", "Unknown", "White" }));
    const PartLine &line = *model->line(rowOf(window, QStringLiteral("3020-4")));
    EXPECT_EQ(window->rowDelegate()->detailText(line), QStringLiteral("3020  Plates"));
    auto *group = window->findChild<QComboBox *>(QStringLiteral("groupPicker"));
    group->setCurrentIndex(group->findText(QStringLiteral("Category")));
    emit group->activated(group->currentIndex());
    EXPECT_EQ(window->rowDelegate()->detailText(*model->line(rowOf(window, QStringLiteral("3020-4")))),
        QStringLiteral("3020  Red"));
    group->setCurrentIndex(group->findText(QStringLiteral("None")));
    emit group->activated(group->currentIndex());
    EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("7 parts"));
    EXPECT_EQ(window->rowDelegate()->detailText(*model->line(rowOf(window, QStringLiteral("3020-4")))),
        QStringLiteral("3020  Red  Plates"));
}

TEST_F(PartsChecklistWindowTest, AFailedSaveIsShownInTheWindow)
{
    // A store file whose writes a trigger refuses while the window is open.
    const QString path = QString::fromStdString(m_dir.file("Kestrova.sqlite").string());
    auto opened = Container::open(CollectionModel::model(), path);
    ASSERT_TRUE(opened.has_value());
    m_container = std::move(*opened);
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    auto *label = window->findChild<QLabel *>(QStringLiteral("saveError"));
    EXPECT_FALSE(label->isVisibleTo(window));
    execOnStoreFile(path,
        R"(CREATE TRIGGER refuse BEFORE INSERT ON "PartInventoryEntry" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    clickButton(window, QStringLiteral("3020-4"), PartRowDelegate::Hit::plus);
    // The save runs off the GUI thread: its failure is handed back and shown.
    EXPECT_TRUE(waitUntil([&] { return label->isVisibleTo(window); }));
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_EQ(window->viewModel()->ownedCount(*window->listModel()->line(rowOf(window, QStringLiteral("3020-4")))), 1);
    EXPECT_EQ(storedCount(), 0);

    // Closed and opened again: the new window tells the pending counts' reason as well as their marks.
    BrickSet *copy = &window->viewModel()->brickSet();
    const QString reason = label->text();
    m_windows.clear();
    window = openFor(copy);
    label = window->findChild<QLabel *>(QStringLiteral("saveError"));
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("unsavedMark"))->isVisibleTo(window));
    EXPECT_TRUE(label->isVisibleTo(window));
    EXPECT_EQ(label->text(), reason);
    execOnStoreFile(path, "DROP TRIGGER refuse");
    clickButton(window, QStringLiteral("3020-4"), PartRowDelegate::Hit::plus);
    EXPECT_TRUE(waitUntil([&] { return storedCount(2) == 1 && !label->isVisibleTo(window); }));
    EXPECT_FALSE(label->isVisibleTo(window));
    EXPECT_EQ(storedCount(2), 1);
}

// A save refused while another program holds the store's lock, then stored once the lock goes: its text shows
// below the list, in a strip whose room is kept, so the list, a row's buttons and the window's size stay as
// they were (at the window's default size and at its smallest) and a quick click on − lands on the row aimed
// at. The window with the failure shown is saved as parts-checklist-save-failed.png in the build folder's
// screenshots.
TEST_F(PartsChecklistWindowTest, TheListAndTheWindowStayAsAFailedSaveComesAndGoes)
{
    const QString path = QString::fromStdString(m_dir.file("Kestrova.sqlite").string());
    auto opened = Container::open(CollectionModel::model(), path);
    ASSERT_TRUE(opened.has_value());
    m_container = std::move(*opened);
    const QString plate = QStringLiteral("3020-4");
    const QSize smallest = open(QStringLiteral("1000-1"))->minimumSizeHint();
    m_windows.clear();
    for (const QSize size : { PartsChecklistWindow::defaultSize, smallest }) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        PartsChecklistWindow *window = open(QStringLiteral("1000-1"), size);
        QListView *list = window->listView();
        list->scrollTo(window->listModel()->index(rowOf(window, plate)));
        drainEvents();
        const auto minus = [&] {
            const QModelIndex index = window->listModel()->index(rowOf(window, plate));
            const QRect button = window->rowDelegate()->geometry(list->visualRect(index), index, list->font()).minus;
            return QRect(list->viewport()->mapToGlobal(button.topLeft()), button.size());
        };
        const auto places
            = [&] { return std::tuple(window->size(), QRect(list->mapToGlobal(QPoint()), list->size()), minus()); };
        const auto before = places();
        auto *failure = window->findChild<QLabel *>(QStringLiteral("saveError"));
        ASSERT_TRUE(failure);

        std::optional<HeldWriteLock> lock(std::in_place, path);
        clickButton(window, plate, PartRowDelegate::Hit::plus);
        ASSERT_TRUE(waitUntil([&] { return failure->isVisibleTo(window); }));
        EXPECT_EQ(places(), before);
        if (size == PartsChecklistWindow::defaultSize)
            saveScreenshot(window, QStringLiteral("parts-checklist-save-failed"));
        // The − clicked where it was before the failure showed: the count of that line goes back.
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->viewport()->mapFromGlobal(std::get<2>(before).center()));
        const PartLine line = *window->listModel()->line(rowOf(window, plate));
        EXPECT_EQ(window->viewModel()->ownedCount(line), 0);

        lock.reset();
        ASSERT_TRUE(
            waitUntil([&] { return !failure->isVisibleTo(window) && m_container->pendingChanges().isSettled(); }));
        EXPECT_EQ(places(), before);
        m_windows.clear();
    }
}

// Assistive tools read what a drawn line shows: its part, colour and count, and "complete" once it is; the
// line's plus and minus are named by their keys and described with the line's part and colour.
TEST_F(PartsChecklistWindowTest, LinesAndTheirButtonsReadToAssistiveTools)
{
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    QListView *list = window->listView();
    const auto index = [&] { return window->listModel()->index(rowOf(window, QStringLiteral("3001-4"))); };
    list->setCurrentIndex(index());
    const PartLine brick = *window->listModel()->line(index().row());
    QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(listInterface && listInterface->tableInterface());
    const struct
    {
        int owned;
        const char *text;
        bool complete;
    } cases[] = {
        { 0, "Brick 2 x 4, Red, 0 of 2", false },
        { 1, "Brick 2 x 4, Red, 1 of 2", false },
        { 2, "Brick 2 x 4, Red, 2 of 2", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        while (window->viewModel()->ownedCount(brick) < c.owned)
            window->viewModel()->increment(brick);
        drainEvents();
        const QString description = c.complete ? qtTrId("accessibility.parts.complete") : QString();
        EXPECT_EQ(index().data(Qt::AccessibleTextRole).toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(index().data(Qt::AccessibleDescriptionRole).toString(), description);
        QAccessibleInterface *cell = listInterface->tableInterface()->cellAt(index().row(), 0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(c.text));
        EXPECT_EQ(cell->text(QAccessible::Description), description);
    }
    EXPECT_EQ(qtTrId("accessibility.parts.complete"), QStringLiteral("Part complete"));

    // The buttons: their names are the keys' texts whatever the line, the line's part and colour describe them.
    EXPECT_EQ(window->incrementAction()->text(), qtTrId("accessibility.parts.increment"));
    EXPECT_EQ(window->decrementAction()->text(), qtTrId("accessibility.parts.decrement"));
    EXPECT_EQ(window->incrementAction()->text(), QStringLiteral("Add one"));
    EXPECT_EQ(window->decrementAction()->text(), QStringLiteral("Remove one"));
    EXPECT_EQ(window->incrementAction()->toolTip(), QStringLiteral("Add one Brick 2 x 4, Red"));
    EXPECT_EQ(window->decrementAction()->toolTip(), QStringLiteral("Remove one Brick 2 x 4, Red"));
}

// The focused line counts from the keyboard: + and Space add one, - removes one; the row's actions tell the
// part and colour.
TEST_F(PartsChecklistWindowTest, TheFocusedLineCountsFromTheKeyboard)
{
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    QListView *list = window->listView();
    list->setFocus();
    list->setCurrentIndex(window->listModel()->index(rowOf(window, QStringLiteral("3001-4"))));
    const PartLine &brick = *window->listModel()->line(list->currentIndex().row());
    EXPECT_EQ(window->incrementAction()->toolTip(), QStringLiteral("Add one Brick 2 x 4, Red"));
    EXPECT_EQ(window->decrementAction()->toolTip(), QStringLiteral("Remove one Brick 2 x 4, Red"));
    EXPECT_FALSE(window->decrementAction()->isEnabled());

    QTest::keyClick(list, Qt::Key_Plus);
    EXPECT_EQ(window->viewModel()->ownedCount(brick), 1);
    EXPECT_TRUE(waitUntil([&] { return storedCount(1) == 1; }));
    EXPECT_TRUE(window->decrementAction()->isEnabled());
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(window->viewModel()->ownedCount(brick), 2);
    EXPECT_FALSE(window->incrementAction()->isEnabled()) << "2 of 2";
    QTest::keyClick(list, Qt::Key_Plus);
    EXPECT_EQ(window->viewModel()->ownedCount(brick), 2) << "not beyond the quantity";
    QTest::keyClick(list, Qt::Key_Minus);
    EXPECT_EQ(window->viewModel()->ownedCount(brick), 1);
    EXPECT_TRUE(waitUntil([&] { return storedCount(1) == 1 && m_container->pendingChanges().isSettled(); }));
    window->decrementAction()->trigger();
    EXPECT_TRUE(waitUntil([&] { return storedCount() == 0 && m_container->pendingChanges().isSettled(); }));
    EXPECT_EQ(list->currentIndex().row(), rowOf(window, QStringLiteral("3001-4"))) << "the focus stays on the line";
}

// Tab reaches every control of the window, and every stop shows where the keyboard is: what a stop
// draws while it has the focus differs from what it draws once Tab has moved on. Every chip and the list are
// among the stops.
TEST_F(PartsChecklistWindowTest, EveryTabStopShowsTheFocus)
{
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *search = window->findChild<QLineEdit *>(QStringLiteral("checklistSearch"));
    search->setFocus(Qt::TabFocusReason);
    drainEvents();
    auto name = [](const QWidget *widget) {
        return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
            + (widget->objectName().isEmpty() ? widget->accessibleName() : widget->objectName());
    };
    QList<QWidget *> stops;
    QStringList unmarked;
    QWidget *stop = search;
    for (int i = 0; i < 100 && (stops.isEmpty() || stop != search); ++i) {
        stops.append(stop);
        const QImage focused = stop->grab().toImage();
        QTest::keyClick(stop, Qt::Key_Tab);
        drainEvents();
        QWidget *next = QApplication::focusWidget();
        ASSERT_TRUE(next) << "Tab from " << qPrintable(name(stop)) << " leaves no focus";
        ASSERT_NE(next, stop) << "Tab stays on " << qPrintable(name(stop));
        if (stop->grab().toImage() == focused)
            unmarked.append(name(stop));
        stop = next;
    }
    EXPECT_EQ(stop, search) << "the chain comes round";
    EXPECT_TRUE(unmarked.isEmpty()) << "stops that show no focus: " << qPrintable(unmarked.join(QStringLiteral("; ")));

    QList<QWidget *> reachable { window->listView() };
    for (QWidget *chip : window->findChildren<ColorFilterChip *>())
        reachable.append(chip);
    for (QWidget *chip : window->findChildren<CategoryFilterChip *>())
        reachable.append(chip);
    EXPECT_EQ(reachable.size(), 1 + 6 + 4);
    for (QWidget *widget : reachable)
        EXPECT_TRUE(stops.contains(widget)) << qPrintable(name(widget)) << " is not reached by Tab";
}

// Counts of four digits leave the buttons where they were, in one column down the list.
TEST_F(PartsChecklistWindowTest, ButtonsKeepTheirPlaceAsCountsGrow)
{
    PartsChecklistWindow *window = open(QStringLiteral("7000-1"));
    QListView *list = window->listView();
    auto buttons = [&](const QString &key) {
        const QModelIndex index = window->listModel()->index(rowOf(window, key));
        const auto g = window->rowDelegate()->geometry(list->visualRect(index), index, list->font());
        return std::pair(g.minus.left(), g.plus.left());
    };
    const auto before = buttons(QStringLiteral("3001-4"));
    EXPECT_EQ(buttons(QStringLiteral("3020-4")), before) << "a short quantity stands in the same column";
    window->viewModel()->markAllComplete();
    drainEvents();
    const PartLine &bricks = *window->listModel()->line(rowOf(window, QStringLiteral("3001-4")));
    EXPECT_EQ(window->rowDelegate()->countText(bricks), QStringLiteral("1500 of 1500"));
    EXPECT_EQ(buttons(QStringLiteral("3001-4")), before);
    window->viewModel()->decrement(bricks);
    EXPECT_EQ(buttons(QStringLiteral("3001-4")), before);
    saveScreenshot(window, QStringLiteral("parts-checklist-four-digit-count"));
}

// Clicks at one place go to the row there for as long as the pointer stays on the list, also when a count
// takes the line out of the status filter's list or moves it in the completion order: the row keeps its line,
// shows its count and steps it, and a + on the line once complete counts nothing. The rows are repainted, not
// rebuilt.
TEST_F(PartsChecklistWindowTest, ClicksAtOnePlaceStayOnTheirLine)
{
    using FilterMode = PartsChecklistViewModel::FilterMode;
    using SortMode = PartsChecklistViewModel::SortMode;
    struct Case
    {
        const char *name;
        FilterMode filter;
        SortMode sort;
    };
    const Case cases[] = {
        { "missing lines", FilterMode::incomplete, SortMode::name },
        { "sorted by completion", FilterMode::all, SortMode::completion },
    };
    // 2 red bricks; the red plate follows them in the Red section.
    const QString bricks = QStringLiteral("3001-4");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_windows.clear();
        PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
        window->viewModel()->setFilterMode(c.filter);
        window->viewModel()->setSortBy(c.sort);
        drainEvents();
        QListView *list = window->listView();
        QPoint plus;
        ASSERT_NO_FATAL_FAILURE(findButton(window, bricks, PartRowDelegate::Hit::plus, &plus));
        QTest::mouseMove(list->viewport(), plus);
        ASSERT_TRUE(list->underMouse());
        QSignalSpy resets(window->listModel(), &QAbstractItemModel::modelReset);
        // The store holds the counts of the copies of the cases before.
        const int stored = storedCount();
        const int storedComplete = storedCount(2);

        for (int click = 1; click <= 3; ++click) {
            SCOPED_TRACE(click);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, plus);
            // The next click comes once the count is stored, as a collector's does.
            ASSERT_NO_FATAL_FAILURE(waitForStoredCounts());
            const PartLine *held = lineAt(window, plus);
            ASSERT_TRUE(held);
            EXPECT_EQ(held->id, bricks);
            EXPECT_EQ(window->rowDelegate()->countText(*held), QStringLiteral("%1 of 2").arg(std::min(click, 2)));
        }
        EXPECT_EQ(countedLines(window), (QMap<QString, int> { { bricks, 2 } }));
        EXPECT_EQ(storedCount(), stored + 1);
        EXPECT_EQ(storedCount(2), storedComplete + 1);
        EXPECT_FALSE(window->rowDelegate()->canIncrement(*lineAt(window, plus)));
        EXPECT_EQ(window->partsText(), QStringLiteral("2 of 7 parts")) << "the header follows at once";
        EXPECT_EQ(resets.count(), 0);
    }
}

// The rows held under the pointer are listed as the counts order them once the pointer leaves the list, the
// window is deactivated, or the collector changes the search, the status filter, the grouping or the sort order
// (from the keyboard, the pointer resting on the list).
TEST_F(PartsChecklistWindowTest, HeldRowsAreListedAgainOnceThePointerLetsThem)
{
    const auto keyOn = [](const char *name, Qt::Key key) {
        return [name, key](PartsChecklistWindow *window) {
            auto *control = window->findChild<QWidget *>(QString::fromLatin1(name));
            control->setFocus();
            QTest::keyClick(control, key);
        };
    };
    QWidget other;
    struct Case
    {
        const char *name;
        std::function<void(PartsChecklistWindow *)> act;
    };
    const Case cases[] = {
        { "the pointer leaves the list",
            [](PartsChecklistWindow *window) {
                QTest::mouseMove(window->findChild<QLineEdit *>(QStringLiteral("checklistSearch")));
            } },
        { "the window is deactivated",
            [&](PartsChecklistWindow *window) {
                other.show();
                other.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                ASSERT_FALSE(window->isActiveWindow());
            } },
        { "a search",
            [](PartsChecklistWindow *window) {
                QTest::keyClicks(
                    window->findChild<QLineEdit *>(QStringLiteral("checklistSearch")), QStringLiteral("b"));
            } },
        { "the status filter", keyOn("statusComplete", Qt::Key_Space) },
        { "the grouping", keyOn("groupPicker", Qt::Key_Down) },
        { "the sort order", keyOn("sortPicker", Qt::Key_Down) },
    };
    // 2 red bricks, followed by the red plate.
    const QString bricks = QStringLiteral("3001-4");
    const auto shouldList = [](PartsChecklistWindow *window) {
        QSet<QString> keys;
        for (const PartLine *line : window->viewModel()->filteredItems())
            keys.insert(line->id);
        return keys;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_windows.clear();
        other.hide();
        PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->viewModel()->setFilterMode(PartsChecklistViewModel::FilterMode::incomplete);
        drainEvents();
        QListView *list = window->listView();
        QPoint plus;
        ASSERT_NO_FATAL_FAILURE(findButton(window, bricks, PartRowDelegate::Hit::plus, &plus));
        QTest::mouseMove(list->viewport(), plus);
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, plus);
            ASSERT_NO_FATAL_FAILURE(waitForStoredCounts());
        }
        ASSERT_FALSE(shouldList(window).contains(bricks));
        ASSERT_TRUE(listedKeys(window).contains(bricks)) << "held while the pointer is on the list";

        c.act(window);
        drainEvents();
        const QStringList listed = listedKeys(window);
        EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), shouldList(window)) << qPrintable(listed.join(u' '));
    }
}

// Keys on the focused line count for it alone, press after press, while the keyboard stays on the list and
// the pointer is away from it: a count that takes the line out of the status filter's list or moves it in the
// completion order leaves the rows as they are, and the line focused, until the focus leaves the list.
TEST_F(PartsChecklistWindowTest, KeysStepTheFocusedLineWhileTheFocusStaysOnTheList)
{
    using FilterMode = PartsChecklistViewModel::FilterMode;
    using SortMode = PartsChecklistViewModel::SortMode;
    struct Case
    {
        const char *name;
        FilterMode filter;
        SortMode sort;
        Qt::Key key;
        const char *line;
        int need;
    };
    const Case cases[] = {
        { "missing lines, +", FilterMode::incomplete, SortMode::name, Qt::Key_Plus, "3001-4", 2 },
        { "missing lines, Space", FilterMode::incomplete, SortMode::name, Qt::Key_Space, "3001-1", 8 },
        { "sorted by completion, +", FilterMode::all, SortMode::completion, Qt::Key_Plus, "3001-1", 8 },
        { "sorted by completion, Space", FilterMode::all, SortMode::completion, Qt::Key_Space, "3001-4", 2 },
    };
    const auto shouldList = [](PartsChecklistWindow *window) {
        QStringList keys;
        for (const PartLine *line : window->viewModel()->filteredItems())
            keys.append(line->id);
        return keys;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_windows.clear();
        PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->viewModel()->setFilterMode(c.filter);
        window->viewModel()->setSortBy(c.sort);
        window->viewModel()->setGroupBy(PartsChecklistViewModel::GroupMode::none); // rows in the lines' order
        drainEvents();
        QListView *list = window->listView();
        ASSERT_FALSE(list->underMouse());
        const QString key = QLatin1String(c.line);
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(window->listModel()->index(rowOf(window, key)));
        ASSERT_TRUE(list->hasFocus());

        for (int press = 1; press <= c.need + 1; ++press) {
            SCOPED_TRACE(press);
            QTest::keyClick(list, c.key);
            // The next press comes once the count is stored and read back, as a collector's does.
            ASSERT_NO_FATAL_FAILURE(waitForStoredCounts());
            EXPECT_TRUE(list->hasFocus());
            const PartLine *focused = window->listModel()->line(list->currentIndex().row());
            ASSERT_TRUE(focused) << "the focused line stays";
            EXPECT_EQ(focused->id, key);
            EXPECT_EQ(countedLines(window), (QMap<QString, int> { { key, std::min(press, c.need) } }));
        }
        EXPECT_TRUE(window->incrementAction()->isVisible());
        EXPECT_FALSE(window->incrementAction()->isEnabled()) << "complete";
        EXPECT_TRUE(window->decrementAction()->isEnabled());

        // The focus leaves: the lines are listed as the counts order them.
        window->findChild<QLineEdit *>(QStringLiteral("checklistSearch"))->setFocus(Qt::TabFocusReason);
        drainEvents();
        EXPECT_EQ(listedKeys(window), shouldList(window));
    }
}

// Quick clicks on + or − count once each, also the ones the platform makes a double click of.
TEST_F(PartsChecklistWindowTest, EveryQuickClickCountsOnce)
{
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    QListView *list = window->listView();
    QWindow *handle = window->windowHandle();
    QSignalSpy doubleClicks(list, &QAbstractItemView::doubleClicked);
    const QString bricks = QStringLiteral("3001-1"); // 8 blue bricks
    // Two clicks in quick succession at a button: press, release, double click, release.
    const auto doubleClick = [&](PartRowDelegate::Hit which) {
        QPoint at;
        ASSERT_NO_FATAL_FAILURE(findButton(window, bricks, which, &at));
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseDClick(handle, Qt::LeftButton, {}, handle->mapFromGlobal(list->viewport()->mapToGlobal(at)));
    };
    const PartLine &line = *window->listModel()->line(rowOf(window, bricks));

    ASSERT_NO_FATAL_FAILURE(doubleClick(PartRowDelegate::Hit::plus));
    ASSERT_NO_FATAL_FAILURE(doubleClick(PartRowDelegate::Hit::plus));
    ASSERT_EQ(doubleClicks.count(), 2) << "the platform made double clicks of them";
    EXPECT_EQ(window->viewModel()->ownedCount(line), 4);
    ASSERT_NO_FATAL_FAILURE(doubleClick(PartRowDelegate::Hit::minus));
    EXPECT_EQ(window->viewModel()->ownedCount(line), 2);
    ASSERT_NO_FATAL_FAILURE(waitForStoredCounts());
    EXPECT_EQ(storedCount(2), 1);
    EXPECT_EQ(storedCount(), 1);
}

// The copy is deleted while its checklist is open (the trash emptied): the window says so, its rows are
// disabled, and a + stores nothing.
TEST_F(PartsChecklistWindowTest, ACopyDeletedMeanwhileCountsNothing)
{
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    clickButton(window, QStringLiteral("3020-4"), PartRowDelegate::Hit::plus);
    ASSERT_TRUE(waitUntil([&] { return storedCount() == 1 && m_container->pendingChanges().isSettled(); }));
    const PartLine plate = *window->listModel()->line(rowOf(window, QStringLiteral("3020-4")));
    {
        auto other = m_container->newBackgroundContext();
        other->deleteObject(other->existingObject<BrickSet>(window->viewModel()->brickSet().objectID()));
        ASSERT_TRUE(other->save().has_value());
    }
    ASSERT_TRUE(waitUntil([&] { return window->viewModel()->isCopyGone(); }));
    drainEvents();
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("copyGone"))->isVisibleTo(window));
    EXPECT_EQ(storedCount(), 0) << "the copy's counts went with it";
    EXPECT_EQ(window->viewModel()->totalOwned(), 0);
    EXPECT_EQ(window->viewModel()->completedCount(), 0);
    EXPECT_FALSE(window->rowDelegate()->canIncrement(plate));
    EXPECT_FALSE(window->rowDelegate()->canDecrement(plate));

    const qint64 revision = window->viewModel()->revision();
    window->viewModel()->increment(plate);
    window->viewModel()->markAllComplete();
    clickButton(window, QStringLiteral("3020-4"), PartRowDelegate::Hit::plus);
    EXPECT_EQ(storedCount(), 0);
    EXPECT_EQ(window->viewModel()->revision(), revision);
    EXPECT_FALSE(context().hasChanges());
}

// A checklist over a store file, whose tables another connection can rename away.
class UnreadableChecklistWindowTest : public PartsChecklistWindowTest
{
protected:
    void SetUp() override
    {
        PartsChecklistWindowTest::SetUp();
        m_container = openStoreFile(storePath());
        ASSERT_TRUE(m_container);
    }

    QString storePath() const { return QString::fromStdString(m_dir.file("Kestrova.sqlite").string()); }
};

// Counts the checklist cannot read: the window says why, its rows' buttons and the actions menu are
// disabled, and neither a click nor a key stores anything; once the store reads again the stored count
// shows and a + counts on from it.
TEST_F(UnreadableChecklistWindowTest, CountsThatCannotBeReadAreSaidSoAndTakeNoChange)
{
    BrickSet *copy = makeCopy(context(), QStringLiteral("1000-1"));
    const QString blue = QStringLiteral("3001-1"); // 8 blue bricks
    {
        PartsChecklistViewModel counting(*copy, *m_container, testEnvironment());
        ASSERT_TRUE(loadChecklist(counting));
        const PartLine line = *std::find_if(counting.items().begin(), counting.items().end(),
            [&](const PartLine &candidate) { return candidate.id == blue; });
        for (int i = 0; i < 5; ++i)
            counting.increment(line);
        ASSERT_TRUE(waitUntil([&] { return storedCount(5) == 1 && m_container->pendingChanges().isSettled(); }));
    }

    execOnStoreFile(storePath(), R"(ALTER TABLE "PartInventoryEntry" RENAME TO "PartInventoryEntry_away")");
    PartsChecklistWindow *window = openFor(copy);
    PartsChecklistViewModel *vm = window->viewModel();
    ASSERT_FALSE(vm->readError().isEmpty());
    EXPECT_TRUE(window->readErrorLabel()->isVisibleTo(window));
    EXPECT_EQ(window->readErrorLabel()->text(), vm->readError());
    EXPECT_TRUE(vm->readError().startsWith(QStringLiteral("The part counts of this copy cannot be read")))
        << qPrintable(vm->readError());
    EXPECT_FALSE(window->findChild<QToolButton *>(QStringLiteral("checklistActions"))->isEnabled());
    const PartLine line = *window->listModel()->line(rowOf(window, blue));
    EXPECT_FALSE(window->rowDelegate()->canIncrement(line));
    EXPECT_FALSE(window->rowDelegate()->canDecrement(line));
    saveScreenshot(window, QStringLiteral("parts-checklist-unreadable"));

    clickButton(window, blue, PartRowDelegate::Hit::plus);
    QListView *list = window->listView();
    list->setFocus();
    list->setCurrentIndex(window->listModel()->index(rowOf(window, blue)));
    QTest::keyClick(list, Qt::Key_Plus);
    EXPECT_FALSE(window->incrementAction()->isEnabled());
    EXPECT_EQ(vm->revision(), 0);
    EXPECT_EQ(m_container->pendingChanges().pendingCount(), 0) << "nothing is handed on to be stored";

    execOnStoreFile(storePath(), R"(ALTER TABLE "PartInventoryEntry_away" RENAME TO "PartInventoryEntry")");
    ASSERT_TRUE(waitUntil([&] { return vm->readError().isEmpty(); })) << "read again by itself";
    drainEvents();
    EXPECT_FALSE(window->readErrorLabel()->isVisibleTo(window));
    EXPECT_TRUE(window->findChild<QToolButton *>(QStringLiteral("checklistActions"))->isEnabled());
    EXPECT_EQ(storedCount(5), 1) << "the stored count is as it was";
    EXPECT_EQ(window->rowDelegate()->countText(line), QStringLiteral("5 of 8"));
    clickButton(window, blue, PartRowDelegate::Hit::plus);
    EXPECT_TRUE(waitUntil([&] { return storedCount(6) == 1 && m_container->pendingChanges().isSettled(); }));
    EXPECT_EQ(storedCount(), 1);
}

// Counts that were never read are not shown as none: while they cannot be read each row shows only what its
// line needs and the header what the set needs, without a figure of completion; once read, the counts show.
TEST_F(UnreadableChecklistWindowTest, RowsShowNoCountUntilTheCountsAreRead)
{
    BrickSet *copy = makeCopy(context(), QStringLiteral("1000-1"));
    const QString blue = QStringLiteral("3001-1"); // 8 blue bricks
    const QString plate = QStringLiteral("3020-4"); // 4 red plates
    {
        PartsChecklistViewModel counting(*copy, *m_container, testEnvironment());
        ASSERT_TRUE(loadChecklist(counting));
        for (const PartLine &line : counting.items()) {
            for (int i = 0; i < (line.id == blue ? 5 : line.id == plate ? 4 : 0); ++i)
                counting.increment(line);
        }
        ASSERT_TRUE(waitUntil([&] { return storedCount() == 2 && m_container->pendingChanges().isSettled(); }));
    }

    execOnStoreFile(storePath(), R"(ALTER TABLE "PartInventoryEntry" RENAME TO "PartInventoryEntry_away")");
    PartsChecklistWindow *window = openFor(copy);
    PartsChecklistViewModel *vm = window->viewModel();
    ASSERT_FALSE(vm->readError().isEmpty());
    EXPECT_FALSE(vm->hasCounts());
    const PartListModel *rows = window->listModel();
    const PartRowDelegate *delegate = window->rowDelegate();
    const QFont font = window->listView()->font();
    const QRect rowRect(0, 0, 800, PartRowDelegate::rowHeight);
    ASSERT_EQ(rows->lines().size(), 7);
    for (const PartLine *line : rows->lines()) {
        SCOPED_TRACE(line->id.toStdString());
        const int row = rowOf(window, line->id);
        EXPECT_EQ(delegate->countText(*line), QStringLiteral("×%1").arg(line->quantity));
        EXPECT_EQ(delegate->countColor(*line, window->palette()), ViewStyle::secondaryText(window->palette()));
        EXPECT_EQ(rows->index(row).data(Qt::AccessibleTextRole).toString(),
            line->partName + QStringLiteral(", ") + line->colorName + QStringLiteral(", ×")
                + QString::number(line->quantity));
        // Only a line that needs nothing is complete whatever its count.
        EXPECT_EQ(delegate->geometry(rowRect, rows->index(row), font).checkmark.isEmpty(), line->quantity > 0);
    }
    EXPECT_EQ(window->partsText(), QStringLiteral("7 parts"));
    EXPECT_EQ(window->piecesText(), QStringLiteral("22 pieces"));
    EXPECT_EQ(window->percentText(), QString());
    EXPECT_FALSE(window->completionRing()->hasCompletion());
    EXPECT_EQ(window->completionRing()->accessibleName(), QStringLiteral("Completion not known"));
    saveScreenshot(window, QStringLiteral("parts-checklist-counts-unread"));

    execOnStoreFile(storePath(), R"(ALTER TABLE "PartInventoryEntry_away" RENAME TO "PartInventoryEntry")");
    ASSERT_TRUE(waitUntil([&] { return vm->readError().isEmpty(); })) << "read again by itself";
    drainEvents();
    EXPECT_TRUE(vm->hasCounts());
    const PartLine &blueLine = *rows->line(rowOf(window, blue));
    const PartLine &plateLine = *rows->line(rowOf(window, plate));
    EXPECT_EQ(delegate->countText(blueLine), QStringLiteral("5 of 8"));
    EXPECT_EQ(delegate->countColor(blueLine, window->palette()), ViewStyle::orange());
    EXPECT_EQ(delegate->countText(plateLine), QStringLiteral("4 of 4"));
    EXPECT_FALSE(delegate->geometry(rowRect, rows->index(rowOf(window, plate)), font).checkmark.isEmpty());
    EXPECT_EQ(window->partsText(), QStringLiteral("2 of 7 parts")) << "the plates and the line that needs none";
    EXPECT_EQ(window->piecesText(), QStringLiteral("9 of 22 pieces"));
    EXPECT_EQ(window->percentText(), QStringLiteral("40% complete"));
    EXPECT_TRUE(window->completionRing()->hasCompletion());
    EXPECT_EQ(window->completionRing()->percent(), 40);
}

// The lines a status filter lists follow the counts once they are read: while none was read every line that
// needs a part is listed as incomplete; once read, the complete ones leave the list.
TEST_F(UnreadableChecklistWindowTest, TheStatusFilterFollowsTheCountsOnceRead)
{
    BrickSet *copy = makeCopy(context(), QStringLiteral("1000-1"));
    const QString plate = QStringLiteral("3020-4"); // 4 red plates
    {
        PartsChecklistViewModel counting(*copy, *m_container, testEnvironment());
        ASSERT_TRUE(loadChecklist(counting));
        for (const PartLine &line : counting.items()) {
            for (int i = 0; i < (line.id == plate ? 4 : 0); ++i)
                counting.increment(line);
        }
        ASSERT_TRUE(waitUntil([&] { return storedCount() == 1 && m_container->pendingChanges().isSettled(); }));
    }

    execOnStoreFile(storePath(), R"(ALTER TABLE "PartInventoryEntry" RENAME TO "PartInventoryEntry_away")");
    PartsChecklistWindow *window = openFor(copy);
    PartsChecklistViewModel *vm = window->viewModel();
    ASSERT_FALSE(vm->hasCounts());
    vm->setFilterMode(PartsChecklistViewModel::FilterMode::incomplete);
    drainEvents();
    const auto listed = [&] { return listedKeys(window); };
    EXPECT_TRUE(listed().contains(plate));

    execOnStoreFile(storePath(), R"(ALTER TABLE "PartInventoryEntry_away" RENAME TO "PartInventoryEntry")");
    ASSERT_TRUE(waitUntil([&] { return vm->hasCounts(); })) << "read again by itself";
    drainEvents();
    EXPECT_FALSE(listed().contains(plate)) << qPrintable(listed().join(u' '));
    EXPECT_FALSE(listed().isEmpty());
}

// A count made before the store became unreadable, and not stored since, is known: a checklist opened meanwhile
// shows it, marked as not stored, beside the lines it has no count of.
TEST_F(UnreadableChecklistWindowTest, APendingCountShowsAmongLinesWithoutCounts)
{
    BrickSet *copy = makeCopy(context(), QStringLiteral("1000-1"));
    const QString blue = QStringLiteral("3001-1"); // 8 blue bricks
    PartsChecklistWindow *counting = openFor(copy);
    execOnStoreFile(storePath(), R"(ALTER TABLE "PartInventoryEntry" RENAME TO "PartInventoryEntry_away")");
    clickButton(counting, blue, PartRowDelegate::Hit::plus);
    const QString key = PartsChecklistViewModel::pendingKey(copy->objectID());
    ASSERT_TRUE(waitUntil([&] { return !m_container->pendingChanges().errorText(key).isEmpty(); }));

    PartsChecklistWindow *window = openFor(copy);
    ASSERT_FALSE(window->viewModel()->hasCounts());
    const PartRowDelegate *delegate = window->rowDelegate();
    const PartLine &blueLine = *window->listModel()->line(rowOf(window, blue));
    EXPECT_EQ(delegate->countText(blueLine), QStringLiteral("1 of 8 (unsaved)"));
    EXPECT_EQ(delegate->countColor(blueLine, window->palette()), ViewStyle::orange());
    const PartLine &plate = *window->listModel()->line(rowOf(window, QStringLiteral("3020-4")));
    EXPECT_EQ(delegate->countText(plate), QStringLiteral("×4"));
    EXPECT_EQ(window->percentText(), QString());

    execOnStoreFile(storePath(), R"(ALTER TABLE "PartInventoryEntry_away" RENAME TO "PartInventoryEntry")");
    ASSERT_TRUE(waitUntil([&] { return storedCount(1) == 1 && m_container->pendingChanges().isSettled(); }));
    ASSERT_TRUE(waitUntil([&] { return window->viewModel()->hasCounts(); }));
    drainEvents();
    EXPECT_EQ(delegate->countText(blueLine), QStringLiteral("1 of 8"));
    EXPECT_EQ(delegate->countText(plate), QStringLiteral("0 of 4"));
}

TEST_F(PartsChecklistWindowTest, Screenshot)
{
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    window->viewModel()->increment(window->viewModel()->items().front());
    window->viewModel()->markAllComplete();
    window->viewModel()->decrement(window->viewModel()->items()[2]);
    window->viewModel()->toggleCategory(QStringLiteral("Bricks"));
    EXPECT_EQ(window->findChildren<ColorFilterChip *>().size(), 3);
    saveScreenshot(window, QStringLiteral("parts-checklist-by-colour"));
}

// Two windows of different copies share nothing.
TEST_F(PartsChecklistWindowTest, WindowsOfTwoCopiesKeepTheirOwnState)
{
    PartsChecklistWindow *first = open(QStringLiteral("1000-1"));
    PartsChecklistWindow *second = open(QStringLiteral("1000-1"));
    first->viewModel()->setSearchText(QStringLiteral("brick"));
    first->viewModel()->increment(first->viewModel()->items().front());
    EXPECT_TRUE(second->viewModel()->searchText().isEmpty());
    EXPECT_EQ(second->viewModel()->totalOwned(), 0);
    EXPECT_EQ(first->viewModel()->totalOwned(), 1);
}

class PartsTabTest : public PartsChecklistWindowTest
{
protected:
    PartsTab *tab(const QString &setNumber)
    {
        m_tab
            = std::make_unique<PartsTab>(std::make_unique<PartsTabViewModel>(setNumber, testEnvironment()), *m_images);
        testItemModels(m_tab.get());
        m_tab->resize(800, 500);
        m_tab->show();
        EXPECT_TRUE(waitUntil([&] { return !m_tab->viewModel().isLoading(); }));
        drainEvents();
        return m_tab.get();
    }

    QStringList headers() const
    {
        QStringList titles;
        for (int row = 0; row < m_tab->listModel()->rowCount(); ++row)
            if (m_tab->listModel()->isHeader(row))
                titles.append(m_tab->listModel()->index(row).data().toString());
        return titles;
    }

    void TearDown() override
    {
        m_tab.reset();
        PartsChecklistWindowTest::TearDown();
    }

    std::unique_ptr<PartsTab> m_tab;
};

// The wheel over a group or sort picker of the checklist window or the parts tab, while the search field holds
// the focus, changes neither the grouping nor the order of the list.
TEST_F(PartsTabTest, TheWheelOverAnUnfocusedPickerKeepsTheList)
{
    PartsChecklistWindow *window = open(QStringLiteral("1000-1"));
    PartsTab *parts = tab(QStringLiteral("1000-1"));
    PartsChecklistViewModel &checklist = *window->viewModel();
    PartsTabViewModel &tabModel = parts->viewModel();
    struct Picker
    {
        const char *name;
        QWidget *view;
        const char *search;
        const char *picker;
        std::function<int()> mode;
    };
    const Picker pickers[] = {
        { "checklist group", window, "checklistSearch", "groupPicker", [&] { return int(checklist.groupBy()); } },
        { "checklist sort", window, "checklistSearch", "sortPicker", [&] { return int(checklist.sortBy()); } },
        { "parts tab group", parts, "partsSearch", "partsGroupPicker", [&] { return int(tabModel.groupBy()); } },
        { "parts tab sort", parts, "partsSearch", "partsSortPicker", [&] { return int(tabModel.sortBy()); } },
    };
    for (const Picker &p : pickers) {
        SCOPED_TRACE(p.name);
        p.view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(p.view));
        auto *search = p.view->findChild<QLineEdit *>(QString::fromLatin1(p.search));
        auto *picker = p.view->findChild<QComboBox *>(QString::fromLatin1(p.picker));
        ASSERT_TRUE(search && picker);
        search->setFocus(Qt::TabFocusReason);
        const int index = picker->currentIndex();
        ASSERT_LT(index, picker->count() - 1);
        const int mode = p.mode();

        turnWheel(picker);
        EXPECT_EQ(picker->currentIndex(), index);
        EXPECT_EQ(p.mode(), mode);
        EXPECT_TRUE(search->hasFocus());
    }
}

TEST_F(PartsTabTest, ListsRegularLinesBySectionAndSparesApart)
{
    PartsTab *parts = tab(QStringLiteral("1000-1"));
    EXPECT_EQ(parts->headerText(), QStringLiteral("7 unique parts 22 pieces 1 spare"));
    EXPECT_EQ(headers(), (QStringList { "Black", "Blue", "Dark Red", "Red", "Unknown", "White", "Spare Parts" }));
    auto *group = parts->findChild<QComboBox *>(QStringLiteral("partsGroupPicker"));
    group->setCurrentIndex(group->findText(QStringLiteral("Category")));
    emit group->activated(group->currentIndex());
    EXPECT_EQ(headers(), (QStringList { "Bricks", "Bricks Sloped", "Other", "Plates", "Spare Parts" }));

    QTest::keyClicks(parts->findChild<QLineEdit *>(QStringLiteral("partsSearch")), QStringLiteral("RED"));
    EXPECT_EQ(parts->headerText(), QStringLiteral("3 unique parts 10 pieces 1 spare"));
    saveScreenshot(parts, QStringLiteral("parts-tab"));
}

TEST_F(PartsTabTest, SortsAndEmptyStates)
{
    PartsTab *parts = tab(QStringLiteral("10-1"));
    parts->viewModel().setSortBy(PartsTabViewModel::SortMode::partNumber);
    QStringList order;
    for (const auto *row : parts->viewModel().regularParts())
        order.append(row->partNum);
    EXPECT_EQ(order, (QStringList { "10", "3001", "3001a", "9" }));

    PartsTab *spares = tab(QStringLiteral("2000-1"));
    EXPECT_EQ(spares->headerText(), QStringLiteral("0 unique parts 0 pieces 2 spares"));
    EXPECT_EQ(headers(), QStringList { "Spare Parts" });

    PartsTab *unknown = tab(QStringLiteral("nope-1"));
    EXPECT_EQ(unknown->findChild<QStackedWidget *>()->currentWidget()->objectName(), QStringLiteral("partsNoData"));
    m_catalog.reset();
    PartsTab *noCatalog = tab(QStringLiteral("1000-1"));
    EXPECT_FALSE(noCatalog->viewModel().isLoading());
    EXPECT_EQ(noCatalog->findChild<QStackedWidget *>()->currentWidget()->objectName(), QStringLiteral("partsNoData"));
}

// Each count of the header, and the section title of the checklist's ungrouped list, is in the singular for
// one.
TEST_F(PartsTabTest, CountsReadInTheSingularForOne)
{
    const struct
    {
        const char *set;
        const char *header;
        const char *listTitle;
    } cases[] = {
        { "8000-1", "1 unique part 1 piece 1 spare", nullptr },
        { "4000-1", "1 unique part 3 pieces", "1 part" },
        { "1000-1", "7 unique parts 22 pieces 1 spare", "7 parts" },
        { "2000-1", "0 unique parts 0 pieces 2 spares", nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(tab(QString::fromLatin1(c.set))->headerText(), QString::fromLatin1(c.header));
        if (!c.listTitle)
            continue;
        PartsChecklistWindow *window = open(QString::fromLatin1(c.set));
        auto *group = window->findChild<QComboBox *>(QStringLiteral("groupPicker"));
        group->setCurrentIndex(group->findText(QStringLiteral("None")));
        emit group->activated(group->currentIndex());
        EXPECT_EQ(window->listModel()->index(0).data().toString(), QString::fromLatin1(c.listTitle));
    }
}

// The application keeps one checklist window per copy and brings it back when asked again; the set list's
// context menu asks for it.
class ChecklistOpenerTest : public ViewFixture
{
};

TEST_F(ChecklistOpenerTest, TheSetListContextMenuAsksForTheCopysChecklist)
{
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("60246-1"), QStringLiteral("Police Station")));
    save();
    MainWindow *window = makeWindow();
    SetListView *list = window->contentView()->setListView();
    ASSERT_TRUE(waitUntil([&] { return list->ownedModel()->rowCount() == 1; }));
    QSignalSpy asked(window, &MainWindow::partsChecklistRequested);
    QMenu *menu = list->ownedContextMenu(list->ownedModel()->index(0, 0));
    ASSERT_TRUE(menu);
    menu->findChild<QAction *>(QStringLiteral("partsChecklist"))->trigger();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.front().front().value<ObjectID>(), copy->objectID());
    delete menu;
    EXPECT_EQ(list->ownedContextMenu(QModelIndex()), nullptr);
}

TEST(ChecklistApplicationTest, OpeningTheSameCopyTwiceRaisesOneWindow)
{
    KestrovaApp::installTranslations();
    clearAllSettings();
    Settings::shared().setValue(SettingKeys::catalogHost, QStringLiteral("127.0.0.1:9"));
    SharedCatalog catalog(windowCatalogRows());
    KestrovaApp app;
    Context &store = app.persistenceController().container().viewContext();
    BrickSet *first = makeCopy(store, QStringLiteral("1000-1"));
    BrickSet *second = makeCopy(store, QStringLiteral("4000-1"));
    PartsChecklistWindow *window = app.openPartsChecklist(first->objectID());
    ASSERT_TRUE(window->viewModel());
    EXPECT_EQ(&window->viewModel()->brickSet(), first);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Set 1000-1"));
    EXPECT_EQ(app.openPartsChecklist(first->objectID().uriRepresentation()), window);
    EXPECT_TRUE(window->isVisible());
    PartsChecklistWindow *other = app.openPartsChecklist(second->objectID());
    EXPECT_NE(other, window);
    EXPECT_NE(other->viewModel(), window->viewModel());
    // A URI of another entity's object, or a deleted copy: an empty window.
    PartsChecklistWindow *set = app.openPartsChecklist(first->catalogSet()->objectID());
    EXPECT_FALSE(set->viewModel());
    const QUrl secondURI = second->objectID().uriRepresentation();
    other->close();
    drainEvents();
    store.deleteObject(second);
    ASSERT_TRUE(store.save().has_value());
    EXPECT_FALSE(app.openPartsChecklist(secondURI)->viewModel());
    app.quit();
    drainEvents();
    clearAllSettings();
}

} // namespace
