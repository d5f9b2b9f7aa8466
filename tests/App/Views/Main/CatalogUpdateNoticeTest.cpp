#include "Views/ViewTestSupport.h"

#include "CatalogDumps.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Main/CatalogUpdateNotice.h"
#include "Views/Main/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <httplib.h>

#include <atomic>

using namespace Kestrova;
using namespace KestrovaTest;
using Kind = CatalogDatabaseService::State::Kind;

namespace {

class CatalogUpdateNoticeTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        m_source.start();
        Settings::shared().setValue(SettingKeys::catalogHost, QString::fromStdString(m_source.host()));
    }

    void TearDown() override
    {
        if (m_catalogDatabase.isUpdateRunning()) {
            m_catalogDatabase.cancelUpdate();
            waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); });
        }
        const QDir support(m_catalogDatabase.supportDirectory());
        QFile::remove(support.filePath(QStringLiteral("rebrickable.sqlite")));
        ViewFixture::TearDown();
    }

    DumpSource m_source;
};

// A background update fails: the window tells so without blocking, with the
// message and a retry; the retry builds, and the notice goes.
TEST_F(CatalogUpdateNoticeTest, AFailedBackgroundUpdateIsShownWithARetry)
{
    std::atomic<int> attempts = 0;
    m_source.answer("colors", [&attempts](const httplib::Request &, httplib::Response &response) {
        if (attempts++ == 0) {
            response.set_content("<html><body>Maintenance</body></html>", "text/html");
            return;
        }
        response.set_content(gzip(dumpCSV("colors", defaultDumps().at("colors"))), "application/gzip");
    });
    MainWindow *window = makeWindow();
    CatalogUpdateNotice *notice = window->catalogUpdateNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    m_catalogDatabase.startUpdate(); // as the daily check does, with no sheet
    ASSERT_TRUE(waitUntil([&] { return m_catalogDatabase.state().kind == Kind::failed; }, 60000));
    drainEvents();
    EXPECT_TRUE(notice->isVisible());
    const QString message = m_catalogDatabase.state().message;
    EXPECT_EQ(message, QStringLiteral("Invalid catalogue dump colors.csv.gz: the download is not gzip data"));
    EXPECT_EQ(notice->messageLabel()->text(), qtTrId("catalogUpdateNotice.message").arg(message));
    EXPECT_EQ(notice->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(window->catalogSetupSheet()) << "no sheet: the window stays usable";
    saveScreenshot(window, QStringLiteral("main-window-update-failed"));

    notice->retryButton()->click();
    EXPECT_FALSE(notice->isVisible());
    ASSERT_TRUE(waitUntil([&] { return m_catalogDatabase.state().kind == Kind::completed; }, 60000));
    drainEvents();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(attempts.load(), 2);
}

TEST_F(CatalogUpdateNoticeTest, DismissHidesItUntilTheNextFailure)
{
    m_source.answer("themes", [](const httplib::Request &, httplib::Response &response) { response.status = 503; });
    MainWindow *window = makeWindow();
    CatalogUpdateNotice *notice = window->catalogUpdateNotice();
    for (int round = 0; round < 2; ++round) {
        m_catalogDatabase.startUpdate();
        ASSERT_TRUE(waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); }, 60000));
        drainEvents();
        EXPECT_TRUE(notice->isVisible()) << round;
        EXPECT_EQ(notice->messageLabel()->text(),
            qtTrId("catalogUpdateNotice.message").arg(QStringLiteral("Failed to download themes.csv.gz: HTTP 503")));
        notice->dismissButton()->click();
        EXPECT_FALSE(notice->isVisible()) << round;
    }
}

} // namespace
