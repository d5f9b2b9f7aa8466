#include "SettingsWindow.h"

#include "Views/Common/FocusIntoView.h"
#include "Views/Common/QuitShortcut.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/WheelGuard.h"
#include "Views/Settings/APIKeysSettingsTab.h"
#include "Views/Settings/AboutSettingsTab.h"
#include "Views/Settings/CacheSettingsTab.h"
#include "Views/Settings/GeneralSettingsTab.h"
#include "Views/Settings/SidebarSettingsTab.h"

#include <Services/Images/ImageCacheService.h>
#include <ViewModels/CacheSettingsViewModel.h>
#include <ViewModels/SettingsViewModel.h>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

// A settings view model over the window's keychain and price providers: each tab that edits what they hold
// gets one of its own.
std::unique_ptr<SettingsViewModel> makeSettingsViewModel(const SettingsWindow::Services &services)
{
    return std::make_unique<SettingsViewModel>(services.keychain, services.providers);
}

// The size a tab's content asks for with every line it may show: each hidden child shown (result, failure
// and progress lines, the controls of a running and of an idle task alike) and each empty label measured
// with one line of text, two when it wraps. Leaves the tab as it was.
QSize sizeWithEveryLine(QWidget *page)
{
    QList<QWidget *> hidden;
    QList<QLabel *> empty;
    for (QWidget *child : page->findChildren<QWidget *>()) {
        if (child->isWindow())
            continue;
        if (child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            hidden.append(child);
        if (auto *label = qobject_cast<QLabel *>(child); label && label->text().isEmpty() && label->pixmap().isNull())
            empty.append(label);
    }
    const auto relayout = [page] {
        for (QWidget *widget : page->findChildren<QWidget *>())
            if (widget->layout())
                widget->layout()->invalidate();
        page->layout()->invalidate();
    };
    for (QWidget *widget : hidden)
        widget->setVisible(true);
    for (QLabel *label : empty)
        label->setText(label->wordWrap() ? QStringLiteral("X\nX") : QStringLiteral("X"));
    relayout();
    const QSize size = page->sizeHint();
    for (QLabel *label : empty)
        label->clear();
    for (QWidget *widget : hidden)
        widget->setVisible(false);
    relayout();
    return size;
}

// A tab's content in a scroll area at least as large as the content with every line shown, so that the
// fixed frame holds it whole; a text longer than any expected stays reachable by scrolling. The wheel over a
// picker the collector did not focus scrolls the tab and leaves the setting as it is.
QScrollArea *scrolling(QWidget *content)
{
    guardWheel(content);
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    passFocusThrough(area);
    area->setMinimumSize(sizeWithEveryLine(content));
    area->setWidget(content);
    return area;
}

} // namespace

SettingsWindow::SettingsWindow(const Services &services, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    //% "Settings"
    setWindowTitle(qtTrId("settings.window.title"));
    // The application's Quit, from this window as from a main window.
    connect(addQuitAction(this), &QAction::triggered, this, &SettingsWindow::quitRequested);

    m_general = new GeneralSettingsTab(services.settings);
    m_apiKeys = new APIKeysSettingsTab(makeSettingsViewModel(services), services.providers);
    m_sidebar = new SidebarSettingsTab(services.settings);
    // The cache tab has a settings view model of its own, which tells the image cache's size.
    std::unique_ptr<SettingsViewModel> sizeText = makeSettingsViewModel(services);
    auto cache
        = std::make_unique<CacheSettingsViewModel>(CacheSettingsViewModel::Services { services.catalogDatabase,
                                                       { [&images = services.images] { return images.diskCacheSize(); },
                                                           [&images = services.images] { return images.clearAll(); } },
                                                       services.sync, services.container },
            *sizeText);
    m_cache = new CacheSettingsTab(std::move(sizeText), std::move(cache), services.dataFolder);
    m_about = new AboutSettingsTab(services.updater);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    struct Tab
    {
        QWidget *page;
        const char *symbol;
        QString label;
    };
    const Tab tabs[] = {
        //% "General"
        { m_general, "gearshape", qtTrId("settings.tab.general") },
        //% "API Keys"
        { m_apiKeys, "key", qtTrId("settings.tab.apiKeys") },
        //% "Sidebar"
        { m_sidebar, "sidebar.left", qtTrId("settings.tab.sidebar") },
        //% "Cache"
        { m_cache, "internaldrive", qtTrId("settings.tab.cache") },
        //% "About"
        { m_about, "info.circle", qtTrId("settings.tab.about") },
    };
    for (const Tab &tab : tabs) {
        const QString symbol = QString::fromLatin1(tab.symbol);
        const int index = m_tabs->addTab(scrolling(tab.page), Symbols::icon(symbol), tab.label);
        m_tabs->tabBar()->setTabData(index, symbol);
    }
    // The least size of the tab view counts the least size of each tab's scroll area.
    m_tabs->setFixedSize(m_tabs->minimumSizeHint().expandedTo(QSize(tabWidth, tabHeight)));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 0, Qt::AlignCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (const QKeySequence &keys : { QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape) }) {
        auto *close = new QAction(this);
        close->setShortcut(keys);
        close->setShortcutContext(Qt::WindowShortcut);
        connect(close, &QAction::triggered, this, &QWidget::close);
        addAction(close);
    }
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    m_apiKeys->viewModel().savePendingNow();
    QWidget::closeEvent(event);
}

} // namespace Kestrova
