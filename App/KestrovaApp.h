#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <KestrovaCore/Version.h>
#include <Services/Keychain/SecretStore.h>
#include <Store/StoreError.h>

#include <memory>

class QEvent;
class QMessageBox;
class QWidget;

namespace Kestrova {

class AppUpdateService;
class Container;
class CatalogDatabaseService;
class CatalogSyncService;
class Context;
class ImageCacheService;
class KeychainService;
class LegoInstructionsService;
class MainWindow;
class NetworkMonitor;
class ObjectID;
class NotificationCenter;
class PartsChecklistWindow;
class PersistenceController;
class PricingProviderRegistry;
class Settings;
class SettingsWindow;

// The application, and the one composition root: it makes the services in a fixed order, hands each
// what it depends on (the settings, the notification centre, the catalog reader's slot as a provider,
// the keychain, the price providers, the store), writes the first-launch settings, and makes the three
// kinds of windows (main windows, one parts-checklist window per owned copy, the settings window), which
// receive the services by reference. Only this object reaches the process-wide slots (Settings::shared(),
// NotificationCenter::shared(), PersistenceController::shared(), RebrickableCatalog::shared()).
//
// Construction, in this order: the collection store (PersistenceController::shared(): the process stops
// in an orderly way when the store cannot be loaded), the network monitor, the catalog-setup flag (false),
// the updater (started), the first-launch settings (registerDefaults()), then the image cache, the booklet
// service, the keychain, the price providers, the catalog sync and the catalog database service. The
// services live as long as the application object; they stop their work when the application quits, and
// the settings go to their file then (and when the application object goes).
//
// Whenever a main window comes on screen, the application makes sure a usable catalog database is open
// (none, or one of schema version 1 or less, sets showCatalogSetup, which every main window shows as its
// catalog setup sheet until the sheet closes itself), and asks at most once per calendar day whether newer
// catalogue data exists, starting a rebuild without a sheet when it does.
//
// GUI thread only. The application owns its windows; closing the last main window quits.
class KestrovaApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showCatalogSetup READ showCatalogSetup WRITE setShowCatalogSetup NOTIFY showCatalogSetupChanged)

public:
    // The application's version (the project version of the top CMakeLists.txt).
    static inline const QString version = QString::fromLatin1(KestrovaCore::version);

    // `secrets`: the keychain's store; none, the platform's (a test hands in one of its own).
    explicit KestrovaApp(std::unique_ptr<SecretStore> secrets = {});
    ~KestrovaApp() override;

    // Loads the English texts of the string catalog (and a translation of the current locale over them,
    // when one is embedded). Safe to call more than once.
    static void installTranslations();

    // Sets the application's style (FocusRingStyle over the platform's). Safe to call more than once.
    static void installStyle();

    // At the first launch (no "hasRegisteredDefaults" true): stores the locale's currency under
    // "preferredCurrency" when it is one of the accepted ones, else "USD"; then "hasRegisteredDefaults".
    static void registerDefaults(Settings &settings, const QLocale &locale = QLocale());
    // The accepted currency of a locale: its ISO code when accepted, else "USD".
    static QString preferredCurrency(const QLocale &locale);

    Settings &settings() const { return m_settings; }
    NotificationCenter &notifications() const { return m_notifications; }
    PersistenceController &persistenceController() const { return *m_persistence; }
    NetworkMonitor &networkMonitor() const { return *m_networkMonitor; }
    AppUpdateService &updateService() const { return *m_updateService; }
    ImageCacheService &imageCache() const { return *m_images; }
    LegoInstructionsService &instructionsService() const { return *m_instructions; }
    KeychainService &keychain() const { return *m_keychain; }
    PricingProviderRegistry &pricingProviders() const { return *m_pricing; }
    CatalogSyncService &syncService() const { return *m_sync; }
    CatalogDatabaseService &catalogDatabaseService() const { return *m_catalogDatabase; }

    // A new main window, shown.
    MainWindow *newMainWindow();
    QList<MainWindow *> mainWindows() const;
    // Brings the active main window, else the one opened last, to the front (un-minimised), or makes one when
    // none is open: what a second start on the same profile asks for.
    void raiseMainWindow();
    // The settings window, made on first use and brought to the front.
    SettingsWindow *showSettings();
    // The checklist window of an owned copy (its object URI), made or brought to the front: one window per
    // copy. A URI that names no copy of the store (another store's, another entity's, a deleted copy's)
    // gives an empty window.
    PartsChecklistWindow *openPartsChecklist(const QUrl &copyURI);
    PartsChecklistWindow *openPartsChecklist(const ObjectID &copy);

    bool showCatalogSetup() const { return m_showCatalogSetup; }
    void setShowCatalogSetup(bool show);

    // When SQLite opened the store read-only, logs it under "persistence" and shows a window-modal warning
    // over `window` (returned; null when the store can be written): nothing the user changes can be saved.
    static QMessageBox *warnWhenReadOnly(const Container &store, QWidget *window);

    // Runs each time a main window comes on screen.
    void checkCatalogOnAppear();
    // The daily catalogue check of a main window that came on screen.
    void dailyCatalogUpdateCheck(const QDateTime &now = QDateTime::currentDateTime());

    // Tries every pending change of the collection and every key the keychain refused once more, then closes
    // every window and ends the event loop (the services stop their work). When changes are still not stored
    // it asks first: Try Again (the same again), Quit Anyway (they are dropped) or Cancel (Kestrova stays).
    // The answer comes back through
    // the event loop. Closing the last window of the application is such a quit, asked over that window: the
    // window stays open until the answer, and Cancel keeps it as it was.
    void quit();

    enum class QuitAnswer { tryAgain, quitAnyway, cancel };
    // The prompt of a quit with `unsaved` changes not stored, `held` of them not storable as entered,
    // `keys` of them keys the keychain refused, the others failed for `causes` (buttons "tryAgain", "quitAnyway",
    // Cancel).
    static QMessageBox *quitPrompt(
        int unsaved, int held, int keys, QWidget *parent, const QList<StoreError::Cause> &causes = {});

signals:
    void showCatalogSetupChanged(bool show);

protected:
    // Turns the closing of the application's last window into a quit (above).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mainWindowAppeared(MainWindow *window);
    void showAbout(QWidget *parent);
    void showUpdateCheck();
    void shutDownServices();
    void closeAllAndQuit();
    void storePendingAndAsk();
    QuitAnswer askBeforeDropping(
        int unsaved, int held, int keys, QWidget *parent, const QList<StoreError::Cause> &causes);
    QWidget *activeWindowOrNull() const;
    // Whether closing `window` would leave no window of the application on screen.
    static bool isLastWindow(const QWidget *window);

    Settings &m_settings;
    NotificationCenter &m_notifications;
    PersistenceController *m_persistence;
    std::unique_ptr<NetworkMonitor> m_networkMonitor;
    bool m_showCatalogSetup;
    std::unique_ptr<AppUpdateService> m_updateService;
    std::unique_ptr<ImageCacheService> m_images;
    std::unique_ptr<LegoInstructionsService> m_instructions;
    std::unique_ptr<KeychainService> m_keychain;
    std::unique_ptr<PricingProviderRegistry> m_pricing;
    std::unique_ptr<CatalogSyncService> m_sync;
    std::unique_ptr<CatalogDatabaseService> m_catalogDatabase;
    QList<QPointer<MainWindow>> m_mainWindows;
    QPointer<SettingsWindow> m_settingsWindow;
    QPointer<QMessageBox> m_updateCheckWindow; // the open update check session's window
    QHash<QUrl, QPointer<PartsChecklistWindow>> m_checklistWindows;
    bool m_shutDown = false;
    bool m_toldReadOnly = false;
    bool m_quitting = false;
    bool m_closingAll = false;
    QPointer<QWidget> m_closingWindow; // the last window, whose close became the running quit
};

} // namespace Kestrova
