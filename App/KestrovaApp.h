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

class QMessageBox;
class QWidget;

namespace Kestrova {

class AppUpdateService;
class Container;
class CatalogDatabaseService;
class CatalogSyncService;
class Context;
class MainWindow;
class NetworkMonitor;
class ObjectID;
class PartsChecklistWindow;
class PersistenceController;
class SettingsWindow;

// The application: brings up the process-wide services in a fixed order, writes the first-launch
// settings, and makes the three kinds of windows (main windows, one parts-checklist window per owned
// copy, the settings window).
//
// Construction, in this order: the collection store (PersistenceController::shared(): the process stops
// in an orderly way when the store cannot be loaded), the network monitor, the catalog-setup flag (false),
// the updater (AppUpdateService::shared(), started), the first-launch settings (registerDefaults()).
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
    static inline const QString hasRegisteredDefaultsKey = QStringLiteral("hasRegisteredDefaults");
    static inline const QString preferredCurrencyKey = QStringLiteral("preferredCurrency");
    static inline const QString fallbackCurrency = QStringLiteral("USD");
    // The application's version (the project version of the top CMakeLists.txt).
    static inline const QString version = QString::fromLatin1(KestrovaCore::version);
    // The currencies accepted as preferred currency, in this order.
    static const QStringList &acceptedCurrencies();

    KestrovaApp();
    ~KestrovaApp() override;

    // Loads the English texts of the string catalog (and a translation of the current locale over them,
    // when one is embedded). Safe to call more than once.
    static void installTranslations();

    // At the first launch (no "hasRegisteredDefaults" true): stores the locale's currency under
    // "preferredCurrency" when it is one of the accepted ones, else "USD"; then "hasRegisteredDefaults".
    static void registerDefaults(const QLocale &locale = QLocale());
    // The accepted currency of a locale: its ISO code when accepted, else "USD".
    static QString preferredCurrency(const QLocale &locale);

    PersistenceController &persistenceController() const { return *m_persistence; }
    NetworkMonitor &networkMonitor() const { return *m_networkMonitor; }
    AppUpdateService &updateService() const { return *m_updateService; }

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

    // Closes every window and ends the event loop; the services stop their work.
    void quit();

signals:
    void showCatalogSetupChanged(bool show);

private:
    void mainWindowAppeared(MainWindow *window);
    void showAbout(QWidget *parent);
    void showUpdateCheck();
    void shutDownServices();

    PersistenceController *m_persistence;
    NetworkMonitor *m_networkMonitor;
    bool m_showCatalogSetup;
    AppUpdateService *m_updateService;
    QList<QPointer<MainWindow>> m_mainWindows;
    QPointer<SettingsWindow> m_settingsWindow;
    QHash<QUrl, QPointer<PartsChecklistWindow>> m_checklistWindows;
    bool m_shutDown = false;
    bool m_toldReadOnly = false;
};

} // namespace Kestrova
