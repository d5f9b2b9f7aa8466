#include "ViewTestSupport.h"

#include "CatalogDumps.h"
#include "Services/Network/NetworkMonitor.h"
#include "Views/Checklist/PartsChecklistWindow.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Setup/CatalogSetupView.h"

#include "QtPrinters.h"

#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QThread>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// The first-launch settings by locale: the locale's currency when it is one of the ten, else USD; written
// once.
TEST(FirstLaunchDefaultsTest, PreferredCurrencyComesFromTheLocaleOnce)
{
    const struct
    {
        QLocale locale;
        const char *currency;
    } cases[] = {
        { QLocale(QLocale::German, QLocale::Switzerland), "CHF" },
        { QLocale(QLocale::Japanese, QLocale::Japan), "JPY" },
        { QLocale(QLocale::NorwegianBokmal, QLocale::Norway), "NOK" },
        { QLocale(QLocale::Czech, QLocale::Czechia), "USD" }, // CZK is not offered
        { QLocale::c(), "USD" }, // no currency at all
        { QLocale(QLocale::Esperanto), "USD" },
    };
    TempDir folder;
    int run = 0;
    for (const auto &c : cases) {
        // A first launch: settings of their own, in a file not yet made.
        Settings settings(QString::fromStdString(folder.file("run" + std::to_string(++run) + ".conf").string()));
        KestrovaApp::registerDefaults(settings, c.locale);
        EXPECT_EQ(settings.string(SettingKeys::preferredCurrency.name), QLatin1String(c.currency))
            << qPrintable(c.locale.name());
        EXPECT_TRUE(settings.value(SettingKeys::hasRegisteredDefaults.name).toBool());
        // A later launch in another locale changes nothing.
        KestrovaApp::registerDefaults(settings, QLocale(QLocale::English, QLocale::UnitedKingdom));
        EXPECT_EQ(settings.string(SettingKeys::preferredCurrency.name), QLatin1String(c.currency));

        // Deleting the marker writes them again.
        settings.remove(SettingKeys::hasRegisteredDefaults.name);
        KestrovaApp::registerDefaults(settings, QLocale(QLocale::English, QLocale::UnitedKingdom));
        EXPECT_EQ(settings.string(SettingKeys::preferredCurrency.name), QStringLiteral("GBP"));
    }
}

// The application itself, over the process's shared services; the catalogue source is a loopback server.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearAllSettings();
        // The source's dumps are those of the last build: a check finds nothing newer and builds nothing.
        const std::string lastModified = "Wed, 01 Jan 2025 00:00:00 GMT";
        m_source.setLastModified(lastModified);
        m_source.start();
        Settings::shared().setValue(SettingKeys::catalogHost, QString::fromStdString(m_source.host()));
        Settings::shared().setValue(SettingKeys::catalogLastModifiedHeader.name, QString::fromStdString(lastModified));
        RebrickableCatalog::setShared(nullptr);
    }

    void TearDown() override
    {
        m_app.reset();
        drainEvents();
        RebrickableCatalog::setShared(nullptr);
        clearAllSettings();
    }

    void useCatalog(int schemaVersion)
    {
        const auto path = makeCatalogFile(m_dir.path(), viewCatalogRows(), true, schemaVersion);
        RebrickableCatalog::setShared(RebrickableCatalog::open(QString::fromStdString(path.string())));
        ASSERT_TRUE(RebrickableCatalog::shared());
    }

    MainWindow *openWindow()
    {
        if (!m_app)
            m_app = std::make_unique<KestrovaApp>();
        MainWindow *window = m_app->newMainWindow();
        testItemModels(window);
        EXPECT_TRUE(waitUntil([&] { return window->hasAppeared(); }));
        drainEvents();
        return window;
    }

    int setsRequests() const
    {
        int count = 0;
        for (const std::string &request : m_source.requests())
            count += request == "HEAD sets" || request == "GET sets" ? 1 : 0;
        return count;
    }

    bool waitForCheck(int requests)
    {
        return waitUntil(
            [&] { return setsRequests() >= requests && !m_app->catalogDatabaseService().state().isWorking(); });
    }

    TempDir m_dir;
    DumpSource m_source;
    std::unique_ptr<KestrovaApp> m_app;
};

TEST_F(StartupTest, ConstructionRegistersDefaultsAndStartsTheUpdater)
{
    m_app = std::make_unique<KestrovaApp>();
    EXPECT_TRUE(Settings::shared().value(SettingKeys::hasRegisteredDefaults.name).toBool());
    EXPECT_TRUE(Settings::shared().contains(SettingKeys::preferredCurrency.name));
    EXPECT_TRUE(m_app->updateService().isStarted());
    EXPECT_TRUE(m_app->updateService().canCheckForUpdates());
    EXPECT_EQ(m_app->networkMonitor().thread(), QThread::currentThread());
    EXPECT_EQ(&m_app->settings(), &Settings::shared());
    EXPECT_FALSE(m_app->showCatalogSetup());
}

// The settings file is written off the GUI thread; what was written last before the application goes is in it.
TEST_F(StartupTest, TheSettingsAreInTheirFileWhenTheApplicationGoes)
{
    m_app = std::make_unique<KestrovaApp>();
    Settings::shared().setValue(SettingKeys::inventoryStatusFilter, QStringLiteral("disposed"));
    m_app.reset();
    const std::filesystem::path file
        = QSettings(QStringLiteral("Kestrova"), QStringLiteral("Kestrova")).fileName().toStdString();
    EXPECT_NE(readFile(file).find("inventoryStatusFilter=disposed\n"), std::string::npos);
}

// No catalog: the sheet covers every main window, cannot be dismissed, and the daily check stores nothing.
TEST_F(StartupTest, WithoutACatalogTheSetupSheetIsShown)
{
    MainWindow *window = openWindow();
    EXPECT_TRUE(m_app->showCatalogSetup());
    CatalogSetupView *sheet = window->catalogSetupSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->close());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(Settings::shared().contains(SettingKeys::catalogLastUpdateCheck.name));
    EXPECT_EQ(setsRequests(), 0);

    MainWindow *second = openWindow();
    ASSERT_TRUE(second->catalogSetupSheet());
    EXPECT_TRUE(second->catalogSetupSheet()->isVisible());

    // The sheet closing itself (after a build) clears the flag, and every window's sheet goes.
    sheet->dismiss();
    drainEvents();
    EXPECT_FALSE(m_app->showCatalogSetup());
    EXPECT_TRUE(waitUntil([&] { return !second->catalogSetupSheet() || !second->catalogSetupSheet()->isVisible(); }));
}

// A catalog of schema version 1 is too old: the sheet is shown, and the daily check still runs.
TEST_F(StartupTest, AnOldCatalogShowsTheSheetAndStillChecksDaily)
{
    useCatalog(1);
    MainWindow *window = openWindow();
    EXPECT_TRUE(m_app->showCatalogSetup());
    ASSERT_TRUE(window->catalogSetupSheet());
    ASSERT_TRUE(waitForCheck(1));
    EXPECT_TRUE(Settings::shared().value(SettingKeys::catalogLastUpdateCheck.name).toDateTime().isValid());
}

TEST_F(StartupTest, AUsableCatalogOpensStraightIntoTheMainWindow)
{
    useCatalog(2);
    MainWindow *window = openWindow();
    EXPECT_FALSE(m_app->showCatalogSetup());
    EXPECT_FALSE(window->catalogSetupSheet());
}

// The catalogue check runs at most once per calendar day, across windows and launches.
TEST_F(StartupTest, TheCatalogueCheckRunsAtMostOncePerDay)
{
    useCatalog(2);
    const QDateTime earlierToday = QDateTime(QDate::currentDate(), QTime(0, 0, 1));
    Settings::shared().setValue(SettingKeys::catalogLastUpdateCheck.name, earlierToday);
    openWindow();
    drainEvents();
    EXPECT_EQ(setsRequests(), 0);
    EXPECT_EQ(Settings::shared().value(SettingKeys::catalogLastUpdateCheck.name).toDateTime(), earlierToday);

    for (const QVariant &stored : { QVariant(QDateTime::currentDateTime().addDays(-1)),
             QVariant(QDateTime::currentDateTime().addDays(2)), QVariant(QStringLiteral("soon")) }) {
        Settings::shared().setValue(SettingKeys::catalogLastUpdateCheck.name, stored);
        const int before = setsRequests();
        openWindow();
        ASSERT_TRUE(waitForCheck(before + 1)) << qPrintable(stored.toString());
        EXPECT_EQ(Settings::shared().value(SettingKeys::catalogLastUpdateCheck.name).toDateTime().date(),
            QDate::currentDate());
        // Another window the same day checks nothing more.
        openWindow();
        drainEvents();
        EXPECT_EQ(setsRequests(), before + 1);
    }
}

// What a second start on the profile asks for: the main window comes back to the front, un-minimised,
// and no other window is made.
TEST_F(StartupTest, RaisingTheMainWindowUnminimisesIt)
{
    useCatalog(2);
    MainWindow *first = openWindow();
    MainWindow *second = openWindow();
    second->showMinimized();
    drainEvents();
    ASSERT_TRUE(second->isMinimized());
    m_app->raiseMainWindow();
    drainEvents();
    EXPECT_FALSE(second->isMinimized());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(m_app->mainWindows().size(), 2);
}

TEST_F(StartupTest, ChecklistAndSettingsWindowsAreOneEach)
{
    useCatalog(2);
    m_app = std::make_unique<KestrovaApp>();
    const QUrl copy(QStringLiteral("x-kestrova://store/BrickSet/p1"));
    PartsChecklistWindow *checklist = m_app->openPartsChecklist(copy);
    EXPECT_EQ(m_app->openPartsChecklist(copy), checklist);
    EXPECT_NE(m_app->openPartsChecklist(QUrl(QStringLiteral("x-kestrova://store/BrickSet/p2"))), checklist);
    EXPECT_EQ(checklist->size(), PartsChecklistWindow::defaultSize);
    EXPECT_EQ(checklist->windowTitle(), qtTrId("menu.partsChecklist"));
    EXPECT_EQ(m_app->showSettings(), m_app->showSettings());
}

// Every window shows Kestrova's own icon, in the sizes the desktop asks for.
TEST_F(StartupTest, WindowsShowKestrovasOwnIcon)
{
    useCatalog(2);
    m_app = std::make_unique<KestrovaApp>();
    MainWindow *window = m_app->newMainWindow();
    const QIcon icon = window->windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : { 16, 32, 48, 64, 128, 256 }) {
        const QImage image = icon.pixmap(size, size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_EQ(image.pixelColor(size / 2, size * 3 / 4).alpha(), 255) << size << ": drawn, not blank";
    }
    EXPECT_EQ(m_app->showSettings()->windowIcon().cacheKey(), icon.cacheKey());
}

// "Check for Updates…" while the check's window is open brings that window forward: one window, never two.
TEST_F(StartupTest, ASecondUpdateCheckBringsTheOpenCheckWindowForward)
{
    m_app = std::make_unique<KestrovaApp>();
    auto checkWindows = [] {
        QList<QMessageBox *> boxes;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget);
                box && box->isVisible() && box->windowTitle() == qtTrId("updates.check.title"))
                boxes.append(box);
        return boxes;
    };
    m_app->updateService().checkForUpdates();
    drainEvents();
    const QList<QMessageBox *> first = checkWindows();
    ASSERT_EQ(first.size(), 1);
    QWidget *settings = m_app->showSettings();
    settings->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == settings; }));
    m_app->updateService().checkForUpdates();
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == first.front(); }))
        << "the check's window came forward";
    EXPECT_EQ(checkWindows(), first);
    EXPECT_TRUE(m_app->updateService().isChecking());
    first.front()->accept();
    drainEvents();
    EXPECT_FALSE(m_app->updateService().isChecking());
}

} // namespace
