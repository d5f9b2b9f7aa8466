#include "SettingsWindow.h"

#include "Views/Common/Symbols.h"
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

// A tab's content in a scroll area, so that a tall form stays reachable in the fixed frame.
QScrollArea *scrolling(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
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
    m_tabs->setFixedSize(tabWidth, tabHeight);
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
