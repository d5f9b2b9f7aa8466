/*
 * Tests the catalog setup sheet against a loopback dump server. They check what it offers
 * depending on whether a catalog file exists, where the keyboard focus sits through the idle,
 * working, failed and completed states, and how it follows the builds of the fixture's
 * CatalogDatabaseService. Each test opens a sheet with makeSheet or makeActiveSheet.
 * holdTheDownload parks the server's answer for the sets dump until m_release, so a running build
 * can be watched and steered. TearDown releases any held answer and cancels a running build before
 * it deletes the sheet and the catalog files.
 */
#include "Views/ViewTestSupport.h"

#include "CatalogDumps.h"
#include "Views/Setup/CatalogSetupView.h"

#include "QtPrinters.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Kestrova;
using namespace KestrovaTest;
using Kind = CatalogDatabaseService::State::Kind;

namespace {

// The catalog host setting points at m_source, and the catalog files are removed before and after
// each test, so every test starts with the download offer.
class CatalogSetupViewTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // A file left by an earlier test would switch the sheet to its rebuild offer.
        removeCatalogFiles();
        m_source.start();
        // The service then downloads from the dump server started on the line before.
        Settings::shared().setValue(SettingKeys::catalogHost, QString::fromStdString(m_source.host()));
    }

    void TearDown() override
    {
        // Released first, so a handler still sleeping in holdTheDownload answers at once and a
        // build waiting on it can end.
        m_release = true;
        // A build still running is cancelled and awaited, so it has ended before its files are
        // removed.
        if (m_catalogDatabase.isUpdateRunning()) {
            m_catalogDatabase.cancelUpdate();
            waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); });
        }
        // The sheet was built over m_catalogDatabase, so it is deleted before the base fixture
        // tears down.
        m_sheet.reset();
        removeCatalogFiles();
        ViewFixture::TearDown();
    }

    QString livePath() const
    {
        return QDir(m_catalogDatabase.supportDirectory()).filePath(QStringLiteral("rebrickable.sqlite"));
    }

    void removeCatalogFiles()
    {
        // Both the live catalog and the ".building" file beside it are removed, whether or not
        // they exist.
        QFile::remove(livePath());
        QFile::remove(livePath() + QStringLiteral(".building"));
    }

    CatalogSetupView &makeSheet()
    {
        // Replaces and deletes any earlier sheet, so a second call gives a fresh sheet that looks
        // at the catalog file again.
        m_sheet = std::make_unique<CatalogSetupView>(m_catalogDatabase);
        m_sheet->show();
        drainEvents();
        return *m_sheet;
    }

    // The sheet shown and its window active, so that it has the keyboard.
    CatalogSetupView &makeActiveSheet()
    {
        CatalogSetupView &sheet = makeSheet();
        sheet.activateWindow();
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &sheet; }));
        return sheet;
    }

    // Looks the widget up by object name in the current sheet, giving null if there is none; valid
    // only after makeSheet.
    template <typename T> T *child(const char *name) { return m_sheet->findChild<T *>(QLatin1String(name)); }

    // The download of the sets is held until m_release, then answered: the sets when m_heldSucceeds, an error
    // otherwise. m_requests counts the requests.
    void holdTheDownload()
    {
        m_source.answer("sets", [this](const httplib::Request &, httplib::Response &response) {
            ++m_requests;
            // At most 1000 sleeps of 10 ms, so a held answer ends by itself after about ten
            // seconds if it is never released.
            for (int i = 0; i < 1000 && !m_release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // m_heldSucceeds is read after the wait, so a test may set it at any time before the
            // release.
            if (m_heldSucceeds)
                response.set_content(m_sets, "application/gzip");
            else
                response.status = 500;
        });
    }

    bool waitForTheHeldDownload(int requests = 1)
    {
        // Both must hold: the request reached the server and the sheet shows working. Pass 2 to
        // wait for a retry's request, since m_requests is never reset.
        return waitUntil(
            [&] { return m_requests.load() >= requests && m_sheet->shownState() == QStringLiteral("working"); }, 60000);
    }

    // Presses a key where the keyboard is: on the sheet's focus widget.
    void press(Qt::Key key)
    {
        // Keys go to the focus widget, as a real keypress would, not to the sheet; an ASSERT
        // failure here returns only from press.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, key);
        drainEvents();
    }

    // The object name of the widget with the keyboard focus.
    std::string keyboardOn() const
    {
        const QWidget *focused = QApplication::focusWidget();
        // Gives an empty name when nothing has the focus, so a failed comparison still prints a
        // readable value.
        return focused ? focused->objectName().toStdString() : std::string();
    }

    // The keyboard is on the button named `name` and shows there: with the focus taken away the button looks
    // different.
    void expectKeyboardShownOn(const char *name)
    {
        ASSERT_EQ(keyboardOn(), name);
        auto *button = child<QPushButton>(name);
        // The button is grabbed with and without the focus; equal images mean the focus is not
        // drawn.
        const QImage focused = button->grab().toImage();
        button->clearFocus();
        drainEvents();
        EXPECT_NE(button->grab().toImage(), focused) << name << " does not show the keyboard focus";
        // The focus is given back, so the test goes on with the keyboard where it was.
        button->setFocus(Qt::OtherFocusReason);
        drainEvents();
    }

    DumpSource m_source;
    std::unique_ptr<CatalogSetupView> m_sheet;
    std::atomic<bool> m_release = false;
    std::atomic<bool> m_heldSucceeds = false;
    std::atomic<int> m_requests = 0;
    // The gzipped default sets dump, built once for each fixture and served by holdTheDownload.
    const std::string m_sets = gzip(dumpCSV("sets", defaultDumps().at("sets")));
};

TEST_F(CatalogSetupViewTest, IdleOfferFollowsTheCatalogFile)
{
    CatalogSetupView &sheet = makeSheet();
    EXPECT_EQ(sheet.shownState(), QStringLiteral("idle"));
    EXPECT_EQ(child<QLabel>("idleDescription")->text(), qtTrId("catalogSetup.download.description"));
    EXPECT_EQ(child<QPushButton>("startButton")->text(), qtTrId("catalogSetup.download.button"));
    EXPECT_EQ(sheet.width(), CatalogSetupView::sheetWidth);
    saveScreenshot(&sheet, QStringLiteral("setup-sheet-idle"));

    // Only the file's existence matters to the offer: content that is no catalog still switches
    // the new sheet to rebuild.
    writeFile(livePath().toStdString(), "not a catalog");
    CatalogSetupView &again = makeSheet();
    EXPECT_TRUE(again.catalogFileExists());
    EXPECT_EQ(child<QLabel>("idleDescription")->text(), qtTrId("catalogSetup.rebuild.description"));
    EXPECT_EQ(child<QPushButton>("startButton")->text(), qtTrId("catalogSetup.rebuild.button"));
}

// The keyboard starts on the offer, the start button, which shows the focus.
TEST_F(CatalogSetupViewTest, OpensWithTheKeyboardOnTheOffer)
{
    const struct
    {
        bool catalogFile;
        const char *offer;
    } cases[] = {
        { false, "catalogSetup.download.button" },
        { true, "catalogSetup.rebuild.button" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offer);
        // The first case has no file, since SetUp removed it. Each makeActiveSheet replaces the
        // sheet of the case before.
        if (c.catalogFile)
            writeFile(livePath().toStdString(), "not a catalog");
        makeActiveSheet();
        ASSERT_EQ(child<QPushButton>("startButton")->text(), qtTrId(c.offer));
        expectKeyboardShownOn("startButton");
    }
}

// Return presses the offer, the sheet's default button, also with the keyboard moved on to Quit, which is none.
TEST_F(CatalogSetupViewTest, ReturnStartsTheDownload)
{
    const struct
    {
        int tabs;
        const char *keyboardOn;
    } cases[] = {
        { 0, "startButton" },
        { 1, "quitButton" },
    };
    // The download is held, so each case's build stays working until cancelBuild ends it. requests
    // counts across cases: 1 for the first, 2 for the second.
    holdTheDownload();
    int requests = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyboardOn);
        CatalogSetupView &sheet = makeActiveSheet();
        QSignalSpy quit(&sheet, &CatalogSetupView::quitRequested);
        // One Tab moves the keyboard from startButton to quitButton.
        for (int i = 0; i < c.tabs; ++i)
            press(Qt::Key_Tab);
        expectKeyboardShownOn(c.keyboardOn);
        press(Qt::Key_Return);
        // Even with the keyboard on Quit, Return reached the default button and started a build
        // rather than quitting.
        ASSERT_TRUE(waitForTheHeldDownload(++requests));
        EXPECT_EQ(m_catalogDatabase.state().kind, Kind::working);
        EXPECT_EQ(quit.count(), 0);
        sheet.cancelBuild();
        // The cancelled build must be over before the next case opens a new sheet.
        ASSERT_TRUE(waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); }, 60000));
    }
}

// Opened on a build that runs, the sheet offers Cancel; opened on a failed one, Try Again.
TEST_F(CatalogSetupViewTest, OpensWithTheKeyboardOnCancelOrRetryAfterAStartedBuild)
{
    holdTheDownload();
    // The build is started on the service before any sheet exists, so the sheet must take up the
    // running state as it opens.
    m_catalogDatabase.startUpdate();
    ASSERT_TRUE(waitUntil([&] { return m_requests.load() == 1; }, 60000));
    makeActiveSheet();
    expectKeyboardShownOn("cancelButton");

    // The sheet is deleted before the release. With m_heldSucceeds false the request gets a 500,
    // and the next sheet opens on the failed state.
    m_sheet.reset();
    m_release = true;
    ASSERT_TRUE(waitUntil([&] { return m_catalogDatabase.state().kind == Kind::failed; }, 60000));
    makeActiveSheet();
    expectKeyboardShownOn("retryButton");
    EXPECT_TRUE(child<QPushButton>("retryButton")->isDefault());
}

// The start button hides for the build: the keyboard moves to Cancel, not on to Quit, and comes back to the
// offer when the build is cancelled.
TEST_F(CatalogSetupViewTest, SpaceTwiceCancelsTheBuildInsteadOfQuitting)
{
    holdTheDownload();
    CatalogSetupView &sheet = makeActiveSheet();
    QSignalSpy quit(&sheet, &CatalogSetupView::quitRequested);
    // Space clicks the focused start button.
    press(Qt::Key_Space);
    ASSERT_EQ(quit.count(), 0);
    ASSERT_TRUE(waitForTheHeldDownload());
    expectKeyboardShownOn("cancelButton");

    // Space now falls on Cancel, so it cancels the build; quitRequested must stay unsent.
    press(Qt::Key_Space);
    EXPECT_EQ(quit.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); }, 60000));
    EXPECT_EQ(sheet.shownState(), QStringLiteral("idle"));
    expectKeyboardShownOn("startButton");
    EXPECT_TRUE(child<QPushButton>("startButton")->isDefault());
    EXPECT_EQ(quit.count(), 0);
}

// A build that fails with the keyboard on Cancel leaves it on Try Again, which Return presses: the keyboard
// goes back to Cancel for the new attempt.
TEST_F(CatalogSetupViewTest, RetryTakesTheKeyboardWhenTheBuildFails)
{
    holdTheDownload();
    CatalogSetupView &sheet = makeActiveSheet();
    press(Qt::Key_Space);
    ASSERT_TRUE(waitForTheHeldDownload());
    ASSERT_EQ(keyboardOn(), "cancelButton");

    // m_heldSucceeds is still false, so the released request gets a 500 and the build fails.
    m_release = true;
    ASSERT_TRUE(waitUntil([&] { return m_catalogDatabase.state().kind == Kind::failed; }, 60000));
    EXPECT_EQ(sheet.shownState(), QStringLiteral("failed"));
    expectKeyboardShownOn("retryButton");

    // Held again before Return, so the retry's request waits too and counts as the second.
    m_release = false;
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForTheHeldDownload(2));
    expectKeyboardShownOn("cancelButton");
}

// Completed, the sheet shows nothing to press until it closes: the keyboard that was on Cancel does not pass
// on to Quit meanwhile.
TEST_F(CatalogSetupViewTest, ACompletedBuildLeavesTheKeyboardOffQuit)
{
    holdTheDownload();
    // The held answer carries the sets, so the build completes.
    m_heldSucceeds = true;
    CatalogSetupView &sheet = makeActiveSheet();
    QSignalSpy quit(&sheet, &CatalogSetupView::quitRequested);
    QSignalSpy dismissed(&sheet, &CatalogSetupView::dismissed);
    press(Qt::Key_Space);
    ASSERT_TRUE(waitForTheHeldDownload());
    ASSERT_EQ(keyboardOn(), "cancelButton");

    // The keys are pressed as the sheet shows the completion, before it closes.
    std::string keyboardOnCompletion;
    // Connected after the sheet's own connection, so the sheet has already shown the completion
    // when this runs. With &sheet as context, the connection ends with the sheet.
    QObject::connect(&m_catalogDatabase, &CatalogDatabaseService::stateChanged, &sheet,
        [&](const CatalogDatabaseService::State &state) {
            if (state.kind != Kind::completed)
                return;
            keyboardOnCompletion = keyboardOn();
            press(Qt::Key_Space);
            press(Qt::Key_Return);
        });
    m_release = true;
    ASSERT_TRUE(waitUntil([&] { return dismissed.count() == 1; }, 60000));
    // Not empty: some widget had the keyboard when the completion was shown.
    EXPECT_FALSE(keyboardOnCompletion.empty());
    EXPECT_NE(keyboardOnCompletion, "quitButton");
    EXPECT_EQ(quit.count(), 0);
}

TEST_F(CatalogSetupViewTest, EscapeAndCloseDoNotDismissIt)
{
    CatalogSetupView &sheet = makeSheet();
    QSignalSpy quit(&sheet, &CatalogSetupView::quitRequested);
    // Escape goes to the sheet itself and must not hide it.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    // close() returns false because the close is refused.
    EXPECT_FALSE(sheet.close());
    EXPECT_TRUE(sheet.isVisible());
    // A direct reject() is refused as well.
    sheet.reject();
    EXPECT_TRUE(sheet.isVisible());
    // Quitting stays possible from the sheet.
    child<QPushButton>("quitButton")->click();
    EXPECT_EQ(quit.count(), 1);
}

// Download: working states with the service's lines verbatim, then completed, and the sheet closes itself
// half a second later.
TEST_F(CatalogSetupViewTest, BuildShowsProgressThenClosesHalfASecondAfterCompletion)
{
    CatalogSetupView &sheet = makeSheet();
    QSignalSpy dismissed(&sheet, &CatalogSetupView::dismissed);
    QStringList statuses;
    QElapsedTimer sinceCompleted;
    bool completedShown = false;
    // Runs after the sheet's own handler, so the status label must already show each working line
    // as the service sent it.
    QObject::connect(&m_catalogDatabase, &CatalogDatabaseService::stateChanged, &sheet,
        [&](const CatalogDatabaseService::State &state) {
            if (state.kind == Kind::working) {
                EXPECT_EQ(sheet.shownState(), QStringLiteral("working"));
                EXPECT_EQ(child<QLabel>("status")->text(), state.status);
                statuses << state.status;
            } else if (state.kind == Kind::completed) {
                sinceCompleted.start();
                // Taken at the moment of completion, before the delayed dismissal.
                completedShown = sheet.shownState() == QStringLiteral("completed") && sheet.isVisible();
            }
        });
    child<QPushButton>("startButton")->click();
    ASSERT_TRUE(waitUntil([&] { return dismissed.count() == 1; }, 60000));
    EXPECT_TRUE(completedShown);
    // 20 ms of slack for timer granularity.
    EXPECT_GE(sinceCompleted.elapsed(), CatalogSetupView::dismissDelayMs - 20);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(statuses.isEmpty());
    // The finished build left the live catalog file in place.
    EXPECT_TRUE(QFile::exists(livePath()));
}

TEST_F(CatalogSetupViewTest, AFailureShowsTheMessageAndRetryBuildsAgain)
{
    std::atomic<int> attempts = 0;
    const std::string sets = gzip(dumpCSV("sets", defaultDumps().at("sets")));
    m_source.answer("sets", [&attempts, sets](const httplib::Request &, httplib::Response &response) {
        // Post-increment: the first request gets a 500, every later one the sets.
        if (attempts++ == 0) {
            response.status = 500;
            return;
        }
        response.set_content(sets, "application/gzip");
    });
    CatalogSetupView &sheet = makeSheet();
    QSignalSpy dismissed(&sheet, &CatalogSetupView::dismissed);
    child<QPushButton>("startButton")->click();
    ASSERT_TRUE(waitUntil([&] { return m_catalogDatabase.state().kind == Kind::failed; }, 60000));
    EXPECT_EQ(sheet.shownState(), QStringLiteral("failed"));
    EXPECT_EQ(child<QLabel>("failureMessage")->text(), m_catalogDatabase.state().message);
    EXPECT_FALSE(m_catalogDatabase.state().message.isEmpty());
    EXPECT_TRUE(sheet.isVisible());
    saveScreenshot(&sheet, QStringLiteral("setup-sheet-failed"));

    child<QPushButton>("retryButton")->click();
    ASSERT_TRUE(waitUntil([&] { return dismissed.count() == 1; }, 60000));
    // At least two requests reached the server: the failed one and the retry.
    EXPECT_GE(attempts.load(), 2);
}

TEST_F(CatalogSetupViewTest, CancelLeadsBackToTheOffer)
{
    // Unlike holdTheDownload, this handler answers every request with a 500, so only a cancel
    // taken at once ends in idle rather than failed.
    std::atomic<bool> serving = false;
    m_source.answer("sets", [&](const httplib::Request &, httplib::Response &response) {
        serving = true;
        for (int i = 0; i < 1000 && !m_release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        response.status = 500;
    });
    CatalogSetupView &sheet = makeSheet();
    child<QPushButton>("startButton")->click();
    ASSERT_TRUE(waitUntil([&] { return serving.load() && sheet.shownState() == QStringLiteral("working"); }, 60000));
    saveScreenshot(&sheet, QStringLiteral("setup-sheet-working"));
    child<QPushButton>("cancelButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); }, 60000));
    EXPECT_EQ(m_catalogDatabase.state().kind, Kind::idle);
    EXPECT_EQ(sheet.shownState(), QStringLiteral("idle"));
    EXPECT_EQ(child<QLabel>("idleDescription")->text(), qtTrId("catalogSetup.download.description"));
    // Cancelling with nothing running changes nothing.
    child<QPushButton>("startButton")->setVisible(true);
    // No build is running now, so cancelBuild must leave the state at idle.
    sheet.cancelBuild();
    EXPECT_EQ(m_catalogDatabase.state().kind, Kind::idle);
}

} // namespace
