#include "Views/ViewTestSupport.h"

#include "CatalogDumps.h"
#include "Store/PendingChanges.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Main/CatalogUpdateNotice.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/MainWindow.h"
#include "Views/Main/PendingActionsNotice.h"
#include "Views/SetList/SetGridView.h"
#include "Views/SetList/SetListView.h"
#include "Views/Sidebar/SidebarView.h"

#include "QtPrinters.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <httplib.h>

#include <atomic>

using namespace Kestrova;
using namespace KestrovaTest;
using Kind = CatalogDatabaseService::State::Kind;

namespace {

// The view fixture over a store file, which another program's connection can lock, and a loopback dump source.
class CatalogUpdateNoticeTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        useStoreFile(storePath());
        m_source.start();
        Settings::shared().setValue(SettingKeys::catalogHost, QString::fromStdString(m_source.host()));
        movePointer(QPoint(-1000, -1000));
    }

    QString storePath() const { return QString::fromStdString(m_storeFolder.file("Kestrova.sqlite").string()); }

    // A background update that fails at the themes dump, ended.
    void failAnUpdate()
    {
        m_catalogDatabase.startUpdate();
        ASSERT_TRUE(waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); }, 60000));
        drainEvents();
    }

    static void movePointer(const QPoint &global)
    {
        QCursor::setPos(global);
        drainEvents();
    }

    static QRect globalGeometry(const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint()), widget->size()); }

    void TearDown() override
    {
        if (m_catalogDatabase.isUpdateRunning()) {
            m_catalogDatabase.cancelUpdate();
            waitUntil([&] { return !m_catalogDatabase.isUpdateRunning(); });
        }
        const QDir support(m_catalogDatabase.supportDirectory());
        QFile::remove(support.filePath(QStringLiteral("rebrickable.sqlite")));
        movePointer(QPoint(-1000, -1000));
        ViewFixture::TearDown();
        m_container.reset(); // before the folder of its file goes
    }

    TempDir m_storeFolder;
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
        failAnUpdate();
        EXPECT_TRUE(notice->isVisible()) << round;
        EXPECT_EQ(notice->messageLabel()->text(),
            qtTrId("catalogUpdateNotice.message").arg(QStringLiteral("Failed to download themes.csv.gz: HTTP 503")));
        if (round == 0) {
            notice->dismissButton()->click();
        } else {
            // From the keyboard: the keyboard goes to the content column's list, not on to the sidebar.
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            notice->dismissButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(notice->dismissButton(), Qt::Key_Space);
            EXPECT_EQ(QApplication::focusWidget(), window->contentView()->keyboardHome());
            EXPECT_FALSE(window->contentView()->sidebarView()->isAncestorOf(QApplication::focusWidget()));
        }
        EXPECT_FALSE(notice->isVisible()) << round;
    }
}

// The notice lies over the content's bottom edge: the content keeps its place as it comes, moves and goes. It
// comes only once the pointer has left the strip it takes, and while the bar of changes not stored yet shows it
// lies just above that bar, and back at the bottom edge once that bar went.
TEST_F(CatalogUpdateNoticeTest, TheContentKeepsItsPlaceAndTheNoticeLiesAboveTheChangesNotStored)
{
    m_source.answer("themes", [](const httplib::Request &, httplib::Response &response) { response.status = 503; });
    BrickSet *copy = copyOf(catalogSet(QStringLiteral("6080-1"), QStringLiteral("King's Castle")));
    save();
    MainWindow *window = makeWindow();
    CatalogUpdateNotice *notice = window->catalogUpdateNotice();
    PendingActionsNotice *pending = window->pendingActionsNotice();
    QWidget *central = window->centralWidget();
    QWidget *search = window->contentView()->setListView()->searchField();
    const QRect contentAt = globalGeometry(window->contentView());
    const QRect searchAt = globalGeometry(search);
    const auto contentStayed = [&](const char *when) {
        EXPECT_EQ(globalGeometry(window->contentView()), contentAt) << when;
        EXPECT_EQ(globalGeometry(search), searchAt) << when;
    };

    // The pointer rests on the content's bottom strip, where the notice comes: it waits for the pointer.
    movePointer(central->mapToGlobal(QPoint(central->width() / 2, central->height() - 4)));
    ASSERT_TRUE(window->underMouse());
    failAnUpdate();
    EXPECT_FALSE(notice->isVisible());
    movePointer(searchAt.center());
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->geometry().bottom(), central->rect().bottom());
    EXPECT_EQ(notice->width(), central->width());
    contentStayed("with the notice shown");

    // A change the store does not take: its bar comes at the bottom edge, the notice above it.
    HeldWriteLock lock(storePath());
    InventoryEditorViewModel::moveCopyToTrash(*m_container, copy->objectID(), nullptr, {});
    ASSERT_TRUE(waitUntil([&] { return pending->isVisible() && notice->geometry().bottom() == pending->y() - 1; }));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(pending->geometry().bottom(), central->rect().bottom());
    contentStayed("with both bars shown");
    saveScreenshot(window, QStringLiteral("main-window-update-failed-above-pending"));

    lock.release();
    m_container->pendingChanges().storeAll();
    ASSERT_TRUE(waitUntil([&] { return !pending->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return notice->geometry().bottom() == central->rect().bottom(); }));
    EXPECT_TRUE(notice->isVisible());
    contentStayed("after the changes were stored");

    notice->dismissButton()->click();
    EXPECT_FALSE(notice->isVisible());
    contentStayed("after the notice went");
}

// The views the notice lies over scroll their last rows above it, alone and stacked above the bar of changes not
// stored yet: the grid of owned sets and the sidebar, in a window so small that both scroll.
TEST_F(CatalogUpdateNoticeTest, TheViewsItLiesOverScrollTheirLastRowsAboveIt)
{
    m_source.answer("themes", [](const httplib::Request &, httplib::Response &response) { response.status = 503; });
    BrickSet *first = nullptr;
    for (int i = 0; i < 30; ++i) {
        BrickSet *copy = copyOf(catalogSet(QStringLiteral("%1-1").arg(6000 + i), QStringLiteral("Set %1").arg(i)));
        first = first ? first : copy;
    }
    save();
    MainWindow *window = makeWindow();
    window->resize(window->minimumSize());
    drainEvents();
    CatalogUpdateNotice *notice = window->catalogUpdateNotice();
    PendingActionsNotice *pending = window->pendingActionsNotice();
    QWidget *central = window->centralWidget();
    ContentView &view = *window->contentView();
    view.setListView()->gridButton()->click();
    QAbstractScrollArea *const areas[] = { view.setListView()->ownedGrid(), view.sidebarView()->treeView() };
    const auto lastRowsAbove = [&](const char *when, int top) {
        for (QAbstractScrollArea *area : areas) {
            QScrollBar *vertical = area->verticalScrollBar();
            vertical->setValue(vertical->maximum());
            drainEvents();
            EXPECT_LT(within(area->viewport(), lastRow(area), central).bottom(), top)
                << when << ": " << area->metaObject()->className();
            if (vertical->isVisible()) {
                EXPECT_LT(within(vertical, vertical->rect(), central).bottom(), top)
                    << when << ": " << area->metaObject()->className();
            }
        }
    };

    failAnUpdate();
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    for (QAbstractScrollArea *area : areas)
        ASSERT_GT(within(area, area->rect(), central).bottom(), notice->y()) << "the notice lies over the view";
    lastRowsAbove("the notice alone", notice->y());

    HeldWriteLock lock(storePath());
    InventoryEditorViewModel::moveCopyToTrash(*m_container, first->objectID(), nullptr, {});
    ASSERT_TRUE(waitUntil([&] { return pending->isVisible() && notice->geometry().bottom() == pending->y() - 1; }));
    lastRowsAbove("the notice above the changes not stored", notice->y());

    lock.release();
    m_container->pendingChanges().storeAll();
    ASSERT_TRUE(waitUntil([&] { return !pending->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return notice->geometry().bottom() == central->rect().bottom(); }));
    lastRowsAbove("the notice alone again", notice->y());
}

} // namespace
