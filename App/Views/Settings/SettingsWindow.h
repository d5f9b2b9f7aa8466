#pragma once

#include <QString>
#include <QWidget>

class QTabWidget;

namespace Kestrova {

class APIKeysSettingsTab;
class AppUpdateService;
class CacheSettingsTab;
class CatalogDatabaseService;
class CatalogSyncService;
class Container;
class GeneralSettingsTab;
class ImageCacheService;
class KeychainService;
class PricingProviderRegistry;
class Settings;
class SidebarSettingsTab;
class AboutSettingsTab;

// The settings window: one per application, brought to the front when asked for again. Five tabs in a
// fixed order, each built with what it works on when the window is made: general (the preferred
// currency), API keys (a SettingsViewModel of its own), sidebar (six list toggles), cache (its own
// view models) and about. The window makes the tabs' view models, in its constructor, and hands each to
// its tab, which owns it. Nothing is shared between tabs but the settings and the services. Esc and
// Ctrl+W close it; closing it starts the credential saves still waiting for their pause.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        Settings &settings;
        KeychainService &keychain;
        const PricingProviderRegistry &providers;
        CatalogDatabaseService &catalogDatabase;
        ImageCacheService &images;
        CatalogSyncService &sync;
        Container &container; // the collection store
        AppUpdateService &updater;
        QString dataFolder; // the application's folder, opened by the cache tab
    };

    // The least size of the tab view. Its fixed size is the least that holds every tab whole with each line
    // it may show (results, failures, progress) at once, so that no outcome appears out of sight.
    static constexpr int tabWidth = 500;
    static constexpr int tabHeight = 400;

    explicit SettingsWindow(const Services &services, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    GeneralSettingsTab *generalTab() const { return m_general; }
    APIKeysSettingsTab *apiKeysTab() const { return m_apiKeys; }
    SidebarSettingsTab *sidebarTab() const { return m_sidebar; }
    CacheSettingsTab *cacheTab() const { return m_cache; }
    AboutSettingsTab *aboutTab() const { return m_about; }

signals:
    // The application's Quit was asked for from this window.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QTabWidget *m_tabs;
    GeneralSettingsTab *m_general;
    APIKeysSettingsTab *m_apiKeys;
    SidebarSettingsTab *m_sidebar;
    CacheSettingsTab *m_cache;
    AboutSettingsTab *m_about;
};

} // namespace Kestrova
