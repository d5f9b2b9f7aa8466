// The lines that come and go in the settings window (a key the keychain refuses, a check for newer catalog
// data that fails) keep their room: the controls below them stay where they are, so that neither the caret
// nor a click moves under the collector, and the keyboard focus stays off the other actions of the cache tab.
#include "Views/SettingsWindowSupport.h"

#include "ViewModels/CacheSettingsViewModel.h"
#include "ViewModels/SettingsViewModel.h"
#include "Views/Settings/APIKeysSettingsTab.h"
#include "Views/Settings/CacheSettingsTab.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <httplib.h>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

QPoint globalTopLeft(const QWidget *widget)
{
    return widget->mapToGlobal(QPoint());
}

class SettingsLinesKeepTheirRoomTest : public WithCatalogSource<SettingsWindowFixture>
{
protected:
    // The settings window shown on `tab`, active, so that the keyboard focus is real.
    std::unique_ptr<SettingsWindow> openOn(int tab)
    {
        auto window = openSettings();
        window->tabs()->setCurrentIndex(tab);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        drainEvents();
        return window;
    }
};

TEST_F(SettingsLinesKeepTheirRoomTest, AKeyTheKeychainRefusesMovesNoField)
{
    auto window = openOn(1);
    APIKeysSettingsTab *tab = window->apiKeysTab();
    const QString id = QStringLiteral("pricing.brickeconomy.api_token");
    QLineEdit *token = tab->field(id);
    QWidget *capabilities = tab->capabilityLineWidget(QStringLiteral("brickeconomy"));
    ASSERT_TRUE(token && capabilities);
    const QPoint fieldBefore = globalTopLeft(token);
    const QPoint lineBefore = globalTopLeft(capabilities);

    services.secrets->writeStatus = -25293;
    QSignalSpy saved(&tab->viewModel(), &SettingsViewModel::saveFinished);
    token->setFocus();
    QTest::keyClicks(token, QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    drainEvents();
    QLabel *status = tab->saveStatusLabel(id);
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(globalTopLeft(token), fieldBefore) << "the field under the caret stays";
    EXPECT_EQ(globalTopLeft(capabilities), lineBefore) << "what is below the field's line stays";
    // The failure is told once, at the field.
    int tellers = 0;
    for (const QLabel *label : tab->findChildren<QLabel *>())
        tellers += label->isVisible() && label->text().contains(tab->viewModel().saveError());
    EXPECT_EQ(tellers, 1);

    services.secrets->writeStatus = SecretStore::statusSuccess;
    QTest::keyClicks(token, QStringLiteral("d"));
    drainEvents();
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(globalTopLeft(capabilities), lineBefore) << "nor as the line goes";
}

TEST_F(SettingsLinesKeepTheirRoomTest, AFailedCheckMovesNoButtonAndLeavesTheFocusOnIt)
{
    auto window = openOn(3);
    CacheSettingsTab *tab = window->cacheTab();
    const QList<QWidget *> below
        = { tab->checkButton(), tab->rebuildButton(), tab->clearImagesButton(), tab->resetButton() };
    QList<QPoint> before;
    for (const QWidget *control : below)
        before.append(globalTopLeft(control));

    source.answer("sets", [](const httplib::Request &, httplib::Response &r) { r.status = 500; });
    tab->checkButton()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), tab->checkButton());
    QTest::keyClick(tab->checkButton(), Qt::Key_Space);
    ASSERT_TRUE(tab->progressBar()->isVisible()) << "the check runs";
    EXPECT_NE(QApplication::focusWidget(), tab->clearImagesButton()) << "while checking";
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().updateCheckResult().has_value(); }));
    drainEvents();
    ASSERT_TRUE(tab->catalogNoticeLabel()->isVisible());
    for (int i = 0; i < below.size(); ++i)
        EXPECT_EQ(globalTopLeft(below[i]), before[i]) << qPrintable(below[i]->objectName());
    EXPECT_EQ(QApplication::focusWidget(), tab->checkButton()) << "a second Space checks again";

    // The next check takes the notice away; nothing moves either.
    source.answer("sets", [](const httplib::Request &, httplib::Response &r) { r.status = 200; });
    QTest::keyClick(tab->checkButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return tab->viewModel().updateCheckResult().has_value(); }));
    drainEvents();
    EXPECT_FALSE(tab->catalogNoticeLabel()->isVisible());
    for (int i = 0; i < below.size(); ++i)
        EXPECT_EQ(globalTopLeft(below[i]), before[i]) << qPrintable(below[i]->objectName());
    EXPECT_EQ(QApplication::focusWidget(), tab->checkButton());
}

} // namespace
