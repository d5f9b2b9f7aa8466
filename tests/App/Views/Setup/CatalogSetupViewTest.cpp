#include "Views/ViewTestSupport.h"

#include "CatalogDumps.h"
#include "Views/Setup/CatalogSetupView.h"

#include "QtPrinters.h"

#include <QElapsedTimer>
#include <QFile>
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

class CatalogSetupViewTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        removeCatalogFiles();
        m_source.start();
        Settings::shared().setValue(SettingKeys::catalogHost, QString::fromStdString(m_source.host()));
    }

    void TearDown() override
    {
        m_release = true;
        if (m_catalogDatabase.isUpdateRunning()) {
            m_catalogDatabase.cancelUpdate();
            waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); });
        }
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
        QFile::remove(livePath());
        QFile::remove(livePath() + QStringLiteral(".building"));
    }

    CatalogSetupView &makeSheet()
    {
        m_sheet = std::make_unique<CatalogSetupView>(m_catalogDatabase);
        m_sheet->show();
        drainEvents();
        return *m_sheet;
    }

    template <typename T> T *child(const char *name) { return m_sheet->findChild<T *>(QLatin1String(name)); }

    DumpSource m_source;
    std::unique_ptr<CatalogSetupView> m_sheet;
    std::atomic<bool> m_release = false;
};

TEST_F(CatalogSetupViewTest, IdleOfferFollowsTheCatalogFile)
{
    CatalogSetupView &sheet = makeSheet();
    EXPECT_EQ(sheet.shownState(), QStringLiteral("idle"));
    EXPECT_EQ(child<QLabel>("idleDescription")->text(), qtTrId("catalogSetup.download.description"));
    EXPECT_EQ(child<QPushButton>("startButton")->text(), qtTrId("catalogSetup.download.button"));
    EXPECT_EQ(sheet.width(), CatalogSetupView::sheetWidth);
    saveScreenshot(&sheet, QStringLiteral("setup-sheet-idle"));

    writeFile(livePath().toStdString(), "not a catalog");
    CatalogSetupView &again = makeSheet();
    EXPECT_TRUE(again.catalogFileExists());
    EXPECT_EQ(child<QLabel>("idleDescription")->text(), qtTrId("catalogSetup.rebuild.description"));
    EXPECT_EQ(child<QPushButton>("startButton")->text(), qtTrId("catalogSetup.rebuild.button"));
}

TEST_F(CatalogSetupViewTest, EscapeAndCloseDoNotDismissIt)
{
    CatalogSetupView &sheet = makeSheet();
    QSignalSpy quit(&sheet, &CatalogSetupView::quitRequested);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.close());
    EXPECT_TRUE(sheet.isVisible());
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
    QObject::connect(&m_catalogDatabase, &CatalogDatabaseService::stateChanged, &sheet,
        [&](const CatalogDatabaseService::State &state) {
            if (state.kind == Kind::working) {
                EXPECT_EQ(sheet.shownState(), QStringLiteral("working"));
                EXPECT_EQ(child<QLabel>("status")->text(), state.status);
                statuses << state.status;
            } else if (state.kind == Kind::completed) {
                sinceCompleted.start();
                completedShown = sheet.shownState() == QStringLiteral("completed") && sheet.isVisible();
            }
        });
    child<QPushButton>("startButton")->click();
    ASSERT_TRUE(waitUntil([&] { return dismissed.count() == 1; }, 60000));
    EXPECT_TRUE(completedShown);
    EXPECT_GE(sinceCompleted.elapsed(), CatalogSetupView::dismissDelayMs - 20);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(statuses.isEmpty());
    EXPECT_TRUE(QFile::exists(livePath()));
}

TEST_F(CatalogSetupViewTest, AFailureShowsTheMessageAndRetryBuildsAgain)
{
    std::atomic<int> attempts = 0;
    const std::string sets = gzip(dumpCSV("sets", defaultDumps().at("sets")));
    m_source.answer("sets", [&attempts, sets](const httplib::Request &, httplib::Response &response) {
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
    EXPECT_GE(attempts.load(), 2);
}

TEST_F(CatalogSetupViewTest, CancelLeadsBackToTheOffer)
{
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
    sheet.cancelBuild();
    EXPECT_EQ(m_catalogDatabase.state().kind, Kind::idle);
}

} // namespace
