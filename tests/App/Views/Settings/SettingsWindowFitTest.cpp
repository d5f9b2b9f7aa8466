// The settings window's fixed frame holds every tab whole: what an action reports (the refresh of every
// price, an export, a failed key save) shows in the tab without scrolling, next to the button pressed.
#include "Views/SettingsWindowSupport.h"

#include "Services/Keychain/KeychainService.h"
#include "ViewModels/CacheSettingsViewModel.h"
#include "ViewModels/SettingsViewModel.h"
#include "Views/Common/FixedLinesLabel.h"
#include "Views/Settings/APIKeysSettingsTab.h"
#include "Views/Settings/CacheSettingsTab.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>

#include <functional>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

// The fixture checks that the settings window's tab frame is fixed, and that no tab needs
// scrolling before or after an action. expectWhollyShown is the shared check. It takes the current
// tab as a QScrollArea and requires both scroll bars to have a range of zero. When given a widget,
// it also checks that the widget lies inside the viewport and that its text is not cut. The second
// test runs a table of actions; each opens a fresh window on its own tab and returns the label
// holding its report.
class SettingsWindowFitTest : public SettingsWindowFixture
{
protected:
    // The current tab needs no scrolling, and `line` lies whole within what it shows.
    static void expectWhollyShown(SettingsWindow &window, QWidget *line)
    {
        // A current tab that is not a QScrollArea fails here, and the ASSERT returns from this
        // helper only.
        auto *area = qobject_cast<QScrollArea *>(window.tabs()->currentWidget());
        ASSERT_TRUE(area);
        // Pending events are processed first, so the layout changes left by the action are applied
        // before the scroll ranges are read.
        drainEvents();
        // A maximum of zero means the content fits: content 500 px tall in a 500 px viewport gives
        // a range of 0 to 0.
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "the tab scrolls";
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "the tab scrolls sideways";
        if (!line)
            return;
        ASSERT_TRUE(line->isVisible());
        // The line's top-left, mapped into viewport coordinates and paired with its own size,
        // gives the area it covers; the check fails if any edge falls outside the viewport.
        const QRect shown(line->mapTo(area->viewport(), QPoint(0, 0)), line->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << "at " << shown.y() << " to " << shown.bottom() << " of " << area->viewport()->height();
        // A FixedLinesLabel reports for itself whether it elided its text.
        if (auto *fixed = qobject_cast<FixedLinesLabel *>(line))
            EXPECT_FALSE(fixed->isElided()) << "every line of the text";
        else if (auto *label = qobject_cast<QLabel *>(line)) {
            // A wrapped label needs at least the height heightForWidth asks for at its width; a
            // single-line label needs its text's advance within its contents rectangle.
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line of the text";
            else
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
        }
    }
};

TEST_F(SettingsWindowFitTest, TheFrameIsFixedAndAtLeastItsLeastSize)
{
    auto window = openSettings();
    QTabWidget *tabs = window->tabs();
    EXPECT_GE(tabs->width(), SettingsWindow::tabWidth);
    EXPECT_GE(tabs->height(), SettingsWindow::tabHeight);
    // Equal minimum and maximum sizes mean the layout can neither stretch nor shrink the tabs.
    EXPECT_EQ(tabs->minimumSize(), tabs->maximumSize()) << "fixed";
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the window does not resize";
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        tabs->setCurrentIndex(i);
        expectWhollyShown(*window, nullptr);
    }
}

// Each report appears in full below the button that asked for it.
TEST_F(SettingsWindowFitTest, WhatAnActionReportsShowsWithoutScrolling)
{
    TempDir dir;
    const QString exportFolder
        = QDir(QString::fromStdString(dir.path().string())).filePath(QStringLiteral("Collection Backups"));
    // The export case later waits until the status label contains this whole folder path, space
    // included.
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    const struct
    {
        const char *name;
        int tab;
        std::function<QWidget *(SettingsWindow &)> act;
    } cases[] = {
        { "refresh all prices", 3,
            [](SettingsWindow &window) -> QWidget * {
                CacheSettingsTab *tab = window.cacheTab();
                tab->refreshPricesButton()->click();
                EXPECT_TRUE(waitUntil([&] { return !tab->viewModel().isRefreshingPrices(); }));
                drainEvents();
                EXPECT_FALSE(tab->dataStatusLabel()->text().isEmpty());
                saveScreenshot(&window, QStringLiteral("settings-after-refresh-all-prices"));
                return tab->dataStatusLabel();
            } },
        { "export", 3,
            [&](SettingsWindow &window) -> QWidget * {
                CacheSettingsTab *tab = window.cacheTab();
                const QString file = QDir(exportFolder).filePath(CacheSettingsViewModel::exportFileName);
                EXPECT_TRUE(tab->viewModel().exportData(file));
                EXPECT_TRUE(waitUntil([&] { return tab->dataStatusLabel()->text().contains(exportFolder); }));
                drainEvents();
                return tab->dataStatusLabel();
            } },
        { "a key that cannot be saved", 1,
            [this](SettingsWindow &window) -> QWidget * {
                APIKeysSettingsTab *tab = window.apiKeysTab();
                // The fake secret store answers writes with this failure status, so typing into
                // the field ends in a failed save.
                services.secrets->writeStatus = -25293;
                QSignalSpy saved(&tab->viewModel(), &SettingsViewModel::saveFinished);
                QTest::keyClicks(tab->field(QStringLiteral("pricing.brickeconomy.api_token")), QStringLiteral("abc"));
                EXPECT_TRUE(waitUntil([&] { return saved.count() == 1; }));
                drainEvents();
                return tab->saveStatusLabel(QStringLiteral("pricing.brickeconomy.api_token"));
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window, so no report is left over from an earlier case.
        auto window = openSettings();
        window->tabs()->setCurrentIndex(c.tab);
        drainEvents();
        QWidget *line = c.act(*window);
        ASSERT_TRUE(line);
        expectWhollyShown(*window, line);
    }
}

} // namespace
