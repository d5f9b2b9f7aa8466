// The main road through the application, in two real starts of one profile:
//   first start  - a fresh profile: the catalog setup sheet builds the catalog from a loopback dump source;
//                  a catalog search finds a set; "add to collection" makes an owned copy that All Sets lists;
//   second start - the same profile opens straight into the main window with that copy.
// Each start is a process of its own (this test binary, running one of the two child cases below), so
// that the process-wide services, the settings and the catalog reader start afresh as they do for a user.
// The first start saves screenshots of the setup sheet and the main window into the working folder.

#include "ViewTestSupport.h"

#include "CatalogDumps.h"
#include "Services/Images/ImageCacheService.h"
#include "ViewModels/CatalogResultsModel.h"
#include "ViewModels/OwnedSetsModel.h"
#include "ViewModels/SetListViewModel.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Detail/CatalogSetDetailView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/WindowSelection.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"
#include "Views/Setup/CatalogSetupView.h"
#include "Views/Sidebar/SidebarView.h"

#include "QtPrinters.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTreeView>

#include <cstdlib>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

using Kind = SidebarItem::Kind;

const char *const kProfileVariable = "KESTROVA_E2E_PROFILE";
const char *const kHostVariable = "KESTROVA_E2E_CATALOG_HOST";
const char *const kScreenshotVariable = "KESTROVA_E2E_SCREENSHOTS";

// Pictures live on a closed loopback port: nothing is fetched, the first start finds them in the image
// cache the test fills beforehand.
const char *const kPictureBase = "https://127.0.0.1:9/media/sets/";

struct FixtureSet
{
    const char *number;
    const char *line; // the dump line after the number, up to the picture address
    QColor color;
};

const FixtureSet kSets[] = {
    { "21166-1", "\"The \"\"Abandoned\"\" Mine\",2019,501,248", QColor(0x8d, 0x6e, 0x4b) },
    { "10305-1", "Lion Knights' Castle,2022,188,4514", QColor(0x6b, 0x73, 0x7d) },
    { "6080-1", "King's Castle,1984,186,410", QColor(0xa0, 0xa5, 0xa9) },
    { "42115-1", "Lamborghini Sián FKP 37,2020,1,3696", QColor(0x9b, 0xc2, 0x3c) },
    { "42083-1", "Bugatti Chiron,2018,1,3599", QColor(0x1f, 0x4e, 0x9c) },
    { "8880-1", "Super Car,1994,1,1343", QColor(0xc9, 0x1a, 0x09) },
    { "80101-1", "Pokémon Pikachu,2023,1,100", QColor(0xf2, 0xcd, 0x37) },
};

QString pictureURL(const char *number)
{
    return QString::fromLatin1(kPictureBase) + QLatin1String(number) + QStringLiteral(".jpg");
}

// A brick-like picture in the set's colour.
QImage picture(const QColor &color)
{
    QImage image(640, 480, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(140), 6));
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(90, 190, 460, 200), 18, 18);
    for (int stud = 0; stud < 4; ++stud)
        painter.drawRoundedRect(QRectF(125 + stud * 110, 130, 70, 70), 12, 12);
    return image;
}

std::string setLines()
{
    std::string lines;
    for (const FixtureSet &set : kSets)
        lines += std::string(set.number) + "," + set.line + "," + pictureURL(set.number).toStdString() + "\r\n";
    return lines;
}

// The child cases run only when the parent case started them with a profile.
bool pointAtProfile()
{
    const QByteArray profile = qgetenv(kProfileVariable);
    if (profile.isEmpty())
        return false;
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        setenv(name, (profile + "/" + name).constData(), 1);
    Settings::shared().setValue(SettingKeys::catalogHost, QString::fromLocal8Bit(qgetenv(kHostVariable)));
    Settings::shared().setValue(QStringLiteral("images.bricklinkHost"), QStringLiteral("127.0.0.1:9"));
    KestrovaApp::installTranslations();
    return true;
}

void screenshot(QWidget *widget, const QString &name)
{
    drainEvents();
    QTest::qWait(50);
    const QString folder = QString::fromLocal8Bit(qgetenv(kScreenshotVariable));
    EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

bool waitForCatalog(ContentView &view, const QString &setNum)
{
    return waitUntil([&] { return view.setListView()->catalogModel()->rowOf(setNum) >= 0; }, 30000);
}

void clickRow(SidebarView *sidebar, const SidebarItem &item)
{
    const QModelIndex index = sidebar->indexOf(item);
    ASSERT_TRUE(index.isValid());
    click(sidebar->treeView(), index);
}

// Selects a catalog tile, adds its set to the collection and waits for the copy.
void addFromCatalog(ContentView &view, const QString &setNum)
{
    SetGridView *grid = view.setListView()->catalogGrid();
    const int row = view.setListView()->catalogModel()->rowOf(setNum);
    ASSERT_GE(row, 0);
    grid->scrollTo(grid->model()->index(row, 0));
    click(grid, grid->model()->index(row, 0));
    ASSERT_TRUE(view.catalogSetDetail());
    ASSERT_EQ(view.catalogSetDetail()->catalogSet().setNum, setNum);
    CatalogSetDetailView *detail = view.catalogSetDetail();
    detail->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return detail->isOwned() && !detail->isAdding(); }, 30000));
}

// A new main window once it came on screen, or null.
MainWindow *openMainWindow(KestrovaApp &app)
{
    MainWindow *window = app.newMainWindow();
    testItemModels(window);
    if (!waitUntil([&] { return window->hasAppeared(); }))
        return nullptr;
    drainEvents();
    return window;
}

TEST(EndToEndTest, FirstStartChild)
{
    if (!pointAtProfile())
        GTEST_SKIP() << "runs as part of EndToEndTest.MainRoad";
    KestrovaApp app;
    MainWindow *window = openMainWindow(app);
    ASSERT_TRUE(window);

    // No catalog yet: the sheet builds it.
    ASSERT_TRUE(app.showCatalogSetup());
    CatalogSetupView *sheet = window->catalogSetupSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->shownState(), QStringLiteral("idle"));
    screenshot(sheet, QStringLiteral("e2e-setup-sheet"));
    sheet->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !app.showCatalogSetup(); }, 120000))
        << qPrintable(app.catalogDatabaseService().state().message);
    ASSERT_TRUE(RebrickableCatalog::shared());
    EXPECT_GT(RebrickableCatalog::shared()->schemaVersion(), 1);

    // The catalog: all sets, then a search.
    ContentView &view = *window->contentView();
    clickRow(view.sidebarView(), SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForCatalog(view, QStringLiteral("42115-1")));
    screenshot(window, QStringLiteral("e2e-catalog-grid"));

    QTest::keyClicks(view.setListView()->searchField(), QStringLiteral("castle"));
    ASSERT_TRUE(waitUntil([&] { return view.listViewModel().catalogResults().size() == 2; }, 30000));
    ASSERT_TRUE(waitForCatalog(view, QStringLiteral("10305-1")));
    SetGridView *grid = view.setListView()->catalogGrid();
    click(grid, grid->model()->index(view.setListView()->catalogModel()->rowOf(QStringLiteral("10305-1")), 0));
    ASSERT_TRUE(view.catalogSetDetail());
    ASSERT_TRUE(waitUntil([&] { return view.catalogSetDetail()->findChild<QWidget *>()->isVisible(); }));
    screenshot(window, QStringLiteral("e2e-catalog-detail"));

    // Add it and open the copy in the collection.
    ASSERT_NO_FATAL_FAILURE(addFromCatalog(view, QStringLiteral("10305-1")));
    view.catalogSetDetail()->viewInCollectionButton()->click();
    drainEvents();
    ASSERT_EQ(view.sidebarViewModel().selectedItem(), std::optional<SidebarItem>(SidebarItem(Kind::allSets)));
    ASSERT_EQ(view.setListView()->ownedModel()->rowCount(), 1);
    EXPECT_EQ(view.setListView()->ownedModel()->index(0, 0).data(OwnedSetsModel::NameRole).toString(),
        QStringLiteral("Lion Knights' Castle"));
    EXPECT_FALSE(view.selection().ownedCopy().isEmpty());

    // Two more sets for a fuller collection in the picture.
    clickRow(view.sidebarView(), SidebarItem(Kind::catalogAll));
    ASSERT_TRUE(waitForCatalog(view, QStringLiteral("42115-1")));
    ASSERT_NO_FATAL_FAILURE(addFromCatalog(view, QStringLiteral("42115-1")));
    ASSERT_NO_FATAL_FAILURE(addFromCatalog(view, QStringLiteral("6080-1")));
    clickRow(view.sidebarView(), SidebarItem(Kind::allSets));
    ASSERT_TRUE(waitUntil([&] { return view.setListView()->ownedModel()->rowCount() == 3; }));
    ASSERT_EQ(view.setListView()->page(), SetListView::Page::collectionGrid);
    screenshot(window, QStringLiteral("e2e-collection-grid"));
    EXPECT_TRUE(richTextLabels(window).isEmpty());
}

TEST(EndToEndTest, SecondStartChild)
{
    if (!pointAtProfile())
        GTEST_SKIP() << "runs as part of EndToEndTest.MainRoad";
    KestrovaApp app;
    MainWindow *window = openMainWindow(app);
    ASSERT_TRUE(window);
    EXPECT_FALSE(app.showCatalogSetup());
    EXPECT_FALSE(window->catalogSetupSheet());
    ContentView &view = *window->contentView();
    ASSERT_EQ(view.sidebarViewModel().selectedItem(), std::optional<SidebarItem>(SidebarItem(Kind::allSets)));
    ASSERT_EQ(view.setListView()->ownedModel()->rowCount(), 3);
    QStringList names;
    for (int row = 0; row < 3; ++row)
        names << view.setListView()->ownedModel()->index(row, 0).data(OwnedSetsModel::NameRole).toString();
    EXPECT_TRUE(names.contains(QStringLiteral("Lion Knights' Castle"))) << qPrintable(names.join(", "));
}

// Runs one child case in a process of its own over the profile; its output is shown when it fails.
int runChild(const QString &testCase, const TempDir &profile, const std::string &host)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kProfileVariable), QString::fromStdString(profile.path().string()));
    environment.insert(QString::fromLatin1(kHostVariable), QString::fromStdString(host));
    environment.insert(QString::fromLatin1(kScreenshotVariable), QDir::currentPath());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=EndToEndTest.") + testCase });
    const bool finished = child.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && !output.contains(QLatin1String("[  SKIPPED ]"));
    EXPECT_TRUE(passed) << qPrintable(testCase) << ":\n" << qPrintable(output);
    return passed ? 0 : 1;
}

TEST(EndToEndTest, MainRoad)
{
    TempDir profile;
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        std::filesystem::create_directories(profile.file(name));

    // The pictures of the sets, where the image cache looks first.
    const QDir pictures(QString::fromStdString((profile.file("XDG_DATA_HOME") / "Kestrova" / "ImageCache").string()));
    ASSERT_TRUE(QDir().mkpath(pictures.path()));
    for (const FixtureSet &set : kSets)
        ASSERT_TRUE(
            picture(set.color).save(pictures.filePath(ImageCacheService::cacheKey(pictureURL(set.number))), "PNG"));

    DumpSource source;
    source.setLines("sets", setLines());
    source.setLastModified("Wed, 01 Jan 2025 00:00:00 GMT");
    source.start();

    ASSERT_EQ(runChild(QStringLiteral("FirstStartChild"), profile, source.host()), 0);
    ASSERT_EQ(runChild(QStringLiteral("SecondStartChild"), profile, source.host()), 0);
}

} // namespace
