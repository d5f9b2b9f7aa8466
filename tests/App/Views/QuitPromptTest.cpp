// Quitting with changes the store has not taken: the quit tries them once more, then asks (Try Again, Quit
// Anyway, Cancel) with their number; once the store takes writes again, the quit stores them and ends
// without asking. The prompt's picture is saved as quit-prompt.png in the working folder.

#include "Services/Keychain/FakeSecretStore.h"
#include "Services/Keychain/KeychainService.h"
#include "ViewModels/ChecklistFixture.h"
#include "Views/ViewTestSupport.h"

#include "Foundation/SettingKeys.h"
#include "KestrovaApp.h"
#include "Models/PersistenceController.h"
#include "Store/PendingChanges.h"
#include "ViewModels/InventoryEditorViewModel.h"
#include "ViewModels/ObjectSelection.h"
#include "ViewModels/PartsChecklistViewModel.h"
#include "ViewModels/SetDetailViewModel.h"
#include "Views/Checklist/PartsChecklistWindow.h"
#include "Views/Detail/SetDetailView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/MainWindow.h"
#include "Views/Main/WindowSelection.h"
#include "Views/Settings/APIKeysSettingsTab.h"
#include "Views/Settings/SettingsWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

#include <gtest/gtest.h>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// Answers the coming quit prompts in order, each with the button of the given object name (empty: Cancel),
// once it is on screen; the texts of the last one are kept, and the first one's picture saved under
// `screenshot` when given. All answers are armed before the quit starts: a retry can end, and the next prompt
// open, before the test gets control back.
struct PromptAnswer
{
    explicit PromptAnswer(QStringList answers, QString picture = QString())
        : buttons(std::move(answers))
        , screenshot(std::move(picture))
    {
    }

    QStringList buttons;
    QString screenshot;
    QString text;
    QString detail;
    int seen = 0;

    void armFor(QObject *owner)
    {
        auto *poll = new QTimer(owner);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, owner, [this, poll] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            const QString button = buttons.value(seen);
            ++seen;
            if (seen == buttons.size()) {
                poll->stop();
                poll->deleteLater();
            }
            text = box->text();
            detail = box->informativeText();
            if (seen == 1 && !screenshot.isEmpty())
                box->grab().save(screenshot);
            QAbstractButton *answer
                = button.isEmpty() ? box->button(QMessageBox::Cancel) : box->findChild<QPushButton *>(button);
            ASSERT_TRUE(answer);
            answer->click();
        });
        poll->start();
    }
};

// A running application over a fresh profile, with one copy of the checklist catalog's 1000-1 stored.
class QuitPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KestrovaApp::installTranslations();
        clearAllSettings();
        Settings::shared().setValue(SettingKeys::catalogHost, QStringLiteral("127.0.0.1:9"));
        m_catalog = std::make_unique<SharedCatalog>(kChecklistCatalogRows);
        // The keychain is one of the test's: nothing reaches the desktop's.
        auto secrets = std::make_unique<FakeSecretStore>();
        m_secrets = secrets.get();
        m_app = std::make_unique<KestrovaApp>(std::move(secrets));
        m_copyID
            = makeCopy(m_app->persistenceController().container().viewContext(), QStringLiteral("1000-1"))->objectID();
    }

    void TearDown() override
    {
        m_app.reset();
        m_catalog.reset();
        clearAllSettings();
    }

    // The Close Window command of a main window (Ctrl+W).
    static QAction *closeCommand(MainWindow *window)
    {
        for (QAction *action : window->findChildren<QAction *>())
            if (action->shortcut() == QKeySequence(QKeySequence::Close))
                return action;
        return nullptr;
    }

    std::unique_ptr<SharedCatalog> m_catalog;
    FakeSecretStore *m_secrets = nullptr; // owned by the application's keychain
    std::unique_ptr<KestrovaApp> m_app;
    std::optional<ObjectID> m_copyID;
};

TEST_F(QuitPromptTest, AQuitWithChangesTheStoreRefusesAsksAndOneAfterRecoveryStoresThem)
{
    KestrovaApp &app = *m_app;
    Container &container = app.persistenceController().container();
    const ObjectID copyID = *m_copyID;
    const QString path = PersistenceController::storePath();
    execOnStoreFile(
        path, R"(CREATE TRIGGER refuse BEFORE UPDATE ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    SetDetailViewModel detail(copyID, container, app.syncService(), app.instructionsService());
    detail.toggleFavorite();
    PendingChanges &changes = container.pendingChanges();
    ASSERT_TRUE(waitUntil([&] { return !detail.saveError().isEmpty(); }));
    ASSERT_EQ(changes.pendingCount(), 1);

    // Cancel: Kestrova stays, the change stays pending.
    PromptAnswer cancel({ QString() }, QStringLiteral("quit-prompt.png"));
    cancel.armFor(&app);
    app.quit();
    ASSERT_TRUE(waitUntil([&] { return cancel.seen == 1; }));
    drainEvents();
    EXPECT_EQ(cancel.text, qtTrId("quit.unsaved.message", 1));
    EXPECT_TRUE(cancel.text.contains(QStringLiteral("1 change"))) << cancel.text.toStdString();
    EXPECT_TRUE(QImage(QStringLiteral("quit-prompt.png")).width() > 0);
    EXPECT_EQ(changes.pendingCount(), 1);

    // Try Again while the store still refuses: the prompt comes back; Quit Anyway then ends the quit.
    PromptAnswer retryThenDrop({ QStringLiteral("tryAgain"), QStringLiteral("quitAnyway") });
    retryThenDrop.armFor(&app);
    app.quit();
    ASSERT_TRUE(waitUntil([&] { return retryThenDrop.seen == 2; }));
    drainEvents();

    // The store takes writes again: the quit stores the change and asks nothing.
    execOnStoreFile(path, "DROP TRIGGER refuse");
    PromptAnswer none({ QString() });
    none.armFor(&app);
    app.quit();
    ASSERT_TRUE(waitUntil([&] { return changes.pendingCount() == 0; }));
    drainEvents();
    EXPECT_EQ(none.seen, 0);
    auto reader = container.newBackgroundContext();
    const BrickSet *stored = reader->existingObject<BrickSet>(copyID);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isFavorite());
}

// A change whose write throws is a failed change, not a lost one: the changes after it are stored, and a quit
// still asks, counting it.
TEST_F(QuitPromptTest, AQuitAfterAChangeWhoseWriteThrewStillAsks)
{
    KestrovaApp &app = *m_app;
    Container &container = app.persistenceController().container();
    const ObjectID copyID = *m_copyID;
    PendingChanges &changes = container.pendingChanges();
    changes.submit(QStringLiteral("throws"), QStringLiteral("a change whose write throws"),
        [](Context &) -> KestrovaCore::Expected<void, QString> { throw 42; });
    SetDetailViewModel detail(copyID, container, app.syncService(), app.instructionsService());
    detail.toggleFavorite();
    ASSERT_TRUE(waitUntil([&] { return !detail.hasUnsavedFavorite(); })) << "the queue stalled";
    auto reader = container.newBackgroundContext();
    const BrickSet *stored = reader->existingObject<BrickSet>(copyID);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isFavorite());
    EXPECT_EQ(changes.pendingCount(), 1);

    PromptAnswer cancel({ QString() });
    cancel.armFor(&app);
    app.quit();
    ASSERT_TRUE(waitUntil([&] { return cancel.seen == 1; })) << "the quit did not ask";
    drainEvents();
    EXPECT_EQ(cancel.text, qtTrId("quit.unsaved.message", 1));
    EXPECT_EQ(changes.pendingCount(), 1);
}

// A price text that does not read is refused before any save: it is still a change the collector made, so the
// quit asks about it, says why no retry helps, and asks no more once it is corrected and stored.
TEST_F(QuitPromptTest, AQuitCountsAnEditRefusedBeforeItsSave)
{
    KestrovaApp &app = *m_app;
    Container &container = app.persistenceController().container();
    const ObjectID copyID = *m_copyID;
    InventoryEditorViewModel editor(container, Settings::shared());
    editor.setCopy(copyID);
    editor.setPricePaidText(QStringLiteral("12345678901234567890"));
    ASSERT_TRUE(waitUntil([&] { return container.pendingChanges().heldCount() == 1; }));
    EXPECT_TRUE(editor.hasUnsavedChanges());
    EXPECT_TRUE(editor.pricePaidHint().contains(QStringLiteral("12345678901234567890")))
        << qPrintable(editor.pricePaidHint());

    PromptAnswer cancel({ QString() });
    cancel.armFor(&app);
    app.quit();
    ASSERT_TRUE(waitUntil([&] { return cancel.seen == 1; }));
    drainEvents();
    EXPECT_EQ(cancel.text, qtTrId("quit.unsaved.message", 1));
    EXPECT_TRUE(cancel.detail.contains(qtTrId("quit.unsaved.held", 1))) << cancel.detail.toStdString();
    EXPECT_EQ(editor.form().pricePaidText, QStringLiteral("12345678901234567890"));

    // Corrected: stored, and the quit asks nothing.
    editor.setPricePaidText(QStringLiteral("12"));
    ASSERT_TRUE(waitUntil([&] { return container.pendingChanges().pendingCount() == 0; }));
    EXPECT_FALSE(editor.hasUnsavedChanges());
    EXPECT_TRUE(editor.error().isEmpty());
    PromptAnswer none({ QString() });
    none.armFor(&app);
    app.quit();
    drainEvents();
    EXPECT_EQ(none.seen, 0);
    auto reader = container.newBackgroundContext();
    const BrickSet *stored = reader->existingObject<BrickSet>(copyID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pricePaid(), KestrovaCore::Decimal(12));
}

// Ctrl+W on the last main window while a change is pending is a quit asked once, over that window: Cancel keeps
// the window as it was, with its detail and the change's "Unsaved changes" mark, and opens no other; Quit
// Anyway closes it.
TEST_F(QuitPromptTest, ClosingTheLastWindowWithAPendingChangeAsksOnceAndCancelKeepsIt)
{
    KestrovaApp &app = *m_app;
    Container &container = app.persistenceController().container();
    execOnStoreFile(PersistenceController::storePath(),
        R"(CREATE TRIGGER refuse BEFORE UPDATE ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    const QPointer<MainWindow> window = app.newMainWindow();
    drainEvents();
    window->contentView()->selection().ownedCopy().setObject(
        container.viewContext().existingObject<BrickSet>(*m_copyID));
    SetDetailView *detail = window->contentView()->setDetail();
    ASSERT_TRUE(detail);
    auto *unsavedMark = detail->findChild<QLabel *>(QStringLiteral("unsavedMark"));
    detail->favoriteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return unsavedMark->isVisible(); }));
    QAction *close = closeCommand(window);
    ASSERT_TRUE(close);

    auto answering = std::make_unique<QObject>();
    PromptAnswer cancel({ QString(), QString() });
    cancel.armFor(answering.get());
    close->trigger();
    ASSERT_TRUE(waitUntil([&] { return cancel.seen == 1; }));
    EXPECT_EQ(cancel.text, qtTrId("quit.unsaved.message", 1));
    EXPECT_FALSE(waitUntil([&] { return cancel.seen > 1; }, 1500)) << "asked a second time";
    answering.reset();
    ASSERT_TRUE(window);
    EXPECT_EQ(app.mainWindows(), QList<MainWindow *> { window.data() });
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->contentView()->setDetail(), detail);
    EXPECT_TRUE(unsavedMark->isVisible());
    EXPECT_EQ(container.pendingChanges().pendingCount(), 1);

    PromptAnswer drop({ QStringLiteral("quitAnyway") });
    drop.armFor(&app);
    close->trigger();
    ASSERT_TRUE(waitUntil([&] { return drop.seen == 1 && !window; }));
    EXPECT_TRUE(app.mainWindows().isEmpty());

    // The store is the process's: the change is stored before the next test.
    execOnStoreFile(PersistenceController::storePath(), "DROP TRIGGER refuse");
    ASSERT_TRUE(waitUntil([&] { return container.pendingChanges().pendingCount() == 0; }));
}

// A key the keychain refused is counted by the quit, also after the settings window has closed, and said to
// be a key; once the keychain takes writes again, the quit stores it and asks nothing.
TEST_F(QuitPromptTest, AQuitCountsAKeyTheKeychainRefused)
{
    KestrovaApp &app = *m_app;
    app.newMainWindow();
    m_secrets->writeStatus = -25293;
    const QPointer<SettingsWindow> settings = app.showSettings();
    settings->tabs()->setCurrentIndex(1);
    APIKeysSettingsTab *tab = settings->apiKeysTab();
    const QString id = QStringLiteral("pricing.brickeconomy.api_token");
    QTest::keyClicks(tab->field(id), QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return tab->saveStatusLabel(id)->isVisible(); }));
    settings->close();
    ASSERT_TRUE(waitUntil([&] { return !settings; }));

    PromptAnswer cancel({ QString() });
    cancel.armFor(&app);
    app.quit();
    ASSERT_TRUE(waitUntil([&] { return cancel.seen == 1; }));
    EXPECT_EQ(cancel.text, qtTrId("quit.unsaved.message", 1));
    EXPECT_TRUE(cancel.detail.contains(qtTrId("quit.unsaved.keys", 1))) << cancel.detail.toStdString();

    m_secrets->writeStatus = FakeSecretStore::statusSuccess;
    PromptAnswer none({ QString() });
    none.armFor(&app);
    app.quit();
    ASSERT_TRUE(waitUntil([&] { return app.keychain().unsavedCount() == 0; }));
    drainEvents();
    EXPECT_EQ(none.seen, 0);
    EXPECT_EQ(m_secrets->items.value({ QStringLiteral("com.kestrova.app"), id }), "abc");
}

// The quit prompt says why the changes are pending, by what the store answered their saves: another program's
// lock (busy), a write the store refuses (a trigger). Under a held lock the change is marked unsaved, and the
// quit asks, each within about a second.
TEST_F(QuitPromptTest, AQuitSaysWhyTheChangesAreNotStored)
{
    KestrovaApp &app = *m_app;
    Container &container = app.persistenceController().container();
    const ObjectID copyID = *m_copyID;
    const QString path = PersistenceController::storePath();
    struct Case
    {
        const char *name;
        StoreError::Cause cause;
        std::function<std::function<void()>()> fault; // the fault, and how it ends
    };
    const Case cases[] = {
        { "another program holds the lock", StoreError::Cause::busy,
            [&] {
                auto lock = std::make_shared<HeldWriteLock>(path);
                return [lock] { lock->release(); };
            } },
        { "the store refuses the write", StoreError::Cause::writeRefused,
            [&] {
                execOnStoreFile(path,
                    R"(CREATE TRIGGER refuse BEFORE UPDATE ON "BrickSet" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
                return [path] { execOnStoreFile(path, "DROP TRIGGER refuse"); };
            } },
    };
    PendingChanges &changes = container.pendingChanges();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetDetailViewModel detail(copyID, container, app.syncService(), app.instructionsService());
        const std::function<void()> mend = c.fault();
        QElapsedTimer clock;
        clock.start();
        detail.toggleFavorite();
        ASSERT_TRUE(waitUntil([&] { return detail.hasUnsavedFavorite() && !detail.saveError().isEmpty(); }));
        const qint64 marked = clock.elapsed();

        PromptAnswer cancel({ QString() });
        cancel.armFor(&app);
        clock.restart();
        app.quit();
        ASSERT_TRUE(waitUntil([&] { return cancel.seen == 1; }));
        const qint64 asked = clock.elapsed();
        drainEvents();
        std::printf("[ figures  ] %s: unsaved mark after %lld ms, quit prompt after %lld ms\n", c.name,
            qlonglong(marked), qlonglong(asked));
        // Generous for a loaded machine; SQLite's long busy wait took half a minute for each.
        EXPECT_LT(marked, 5000);
        EXPECT_LT(asked, 5000);
        EXPECT_TRUE(cancel.detail.contains(StoreError::causeText(c.cause))) << cancel.detail.toStdString();
        for (const StoreError::Cause other : { StoreError::Cause::busy, StoreError::Cause::diskFull,
                 StoreError::Cause::writeRefused, StoreError::Cause::diskError, StoreError::Cause::other })
            if (other != c.cause) {
                EXPECT_FALSE(cancel.detail.contains(StoreError::causeText(other))) << cancel.detail.toStdString();
            }

        mend();
        ASSERT_TRUE(waitUntil([&] { return changes.pendingCount() == 0; }, 30000));
    }
}

// Ctrl+Q in a parts checklist window is the application's Quit: with a count the store refuses, it asks, and
// Cancel keeps the window; once the count is stored, it closes every window without asking.
TEST_F(QuitPromptTest, CtrlQInAChecklistWindowQuitsTheApplication)
{
    KestrovaApp &app = *m_app;
    Container &container = app.persistenceController().container();
    const QString path = PersistenceController::storePath();
    execOnStoreFile(path,
        R"(CREATE TRIGGER refuse BEFORE INSERT ON "PartInventoryEntry" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    const QPointer<MainWindow> main = app.newMainWindow();
    const QPointer<PartsChecklistWindow> window = app.openPartsChecklist(*m_copyID);
    ASSERT_TRUE(window && window->viewModel());
    ASSERT_TRUE(waitUntil([&] { return !window->viewModel()->isLoading(); }));
    // The same keys as the main window's Quit, Ctrl+Q among them whatever the platform's key scheme.
    auto *quit = window->findChild<QAction *>(QStringLiteral("quit"));
    ASSERT_TRUE(quit);
    EXPECT_TRUE(quit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
    const QList<QAction *> mainActions = main->findChildren<QAction *>();
    EXPECT_TRUE(std::any_of(mainActions.begin(), mainActions.end(), [&](const QAction *action) {
        return action->text() == qtTrId("menu.quit") && action->shortcuts() == quit->shortcuts();
    }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->viewModel()->increment(window->viewModel()->items().front());
    ASSERT_TRUE(waitUntil([&] { return !window->viewModel()->saveError().isEmpty(); }));

    PromptAnswer cancel({ QString() });
    cancel.armFor(&app);
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return cancel.seen == 1; }));
    drainEvents();
    EXPECT_EQ(cancel.text, qtTrId("quit.unsaved.message", 1));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(main);

    execOnStoreFile(path, "DROP TRIGGER refuse");
    ASSERT_TRUE(waitUntil([&] { return container.pendingChanges().pendingCount() == 0; }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    PromptAnswer none({ QString() });
    none.armFor(&app);
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !window && !main; }));
    EXPECT_EQ(none.seen, 0);
}

// The settings window quits by the same keys: with nothing pending, Ctrl+Q there closes every window.
TEST_F(QuitPromptTest, CtrlQInTheSettingsWindowQuitsTheApplication)
{
    KestrovaApp &app = *m_app;
    const QPointer<MainWindow> main = app.newMainWindow();
    const QPointer<SettingsWindow> settings = app.showSettings();
    ASSERT_TRUE(settings);
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    PromptAnswer none({ QString() });
    none.armFor(&app);
    QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !settings && !main; }));
    EXPECT_EQ(none.seen, 0);
}

} // namespace
