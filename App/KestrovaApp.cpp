/*
 * Builds the application's services, makes its windows and runs the quit that stores pending work
 * before the event loop ends. The constructor makes the services in a fixed order, each taking
 * references to those made before it, and the destructor deletes the windows before the services
 * stop. newMainWindow(), showSettings() and openPartsChecklist() install the application as event
 * filter on each window, so closing the last visible window becomes quit(). quit() retries the
 * keychain's unsaved keys, then storePendingAndAsk() stores the collection's changes and, once
 * they settle, either closes everything or asks; m_quitting, m_closingWindow and m_closingAll
 * carry the state across these asynchronous steps.
 */
#include "KestrovaApp.h"

#include "Foundation/AppPaths.h"
#include "Foundation/HandBack.h"
#include "Foundation/Logging.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Settings.h"
#include "Models/BrickSet.h"
#include "Models/PersistenceController.h"

#include <Services/Catalog/CatalogDatabaseService.h>
#include <Services/Catalog/RebrickableCatalog.h>
#include <Services/Collection/CatalogSyncService.h>
#include <Services/Images/ImageCacheService.h>
#include <Services/Instructions/LegoInstructionsService.h>
#include <Services/Keychain/KeychainService.h>
#include <Services/Keychain/SecretStoreQtKeychain.h>
#include <Services/Network/NetworkMonitor.h>
#include <Services/Pricing/PricingProviderRegistry.h>
#include <Services/Update/AppUpdateService.h>
#include <Store/Container.h>
#include <Store/Context.h>
#include <Store/PendingChanges.h>
#include <ViewModels/Formatters.h>
#include <ViewModels/PartsChecklistViewModel.h>
#include <ViewModels/SettingsViewModel.h>
#include <ViewModels/ViewModelEnvironment.h>
#include <Views/Checklist/PartsChecklistWindow.h>
#include <Views/Common/FocusRingStyle.h>
#include <Views/Common/ViewStyle.h>
#include <Views/Main/MainWindow.h>
#include <Views/Settings/APIKeysSettingsTab.h>
#include <Views/Settings/SettingsWindow.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace Kestrova {

namespace {

// Reads the shared catalog at each call, so a service holding a pointer to this function sees a
// catalog that RebrickableCatalog::setShared() replaced later.
std::shared_ptr<RebrickableCatalog> currentCatalog()
{
    return RebrickableCatalog::shared();
}

} // namespace

KestrovaApp::KestrovaApp(std::unique_ptr<SecretStore> secrets)
    : m_settings(Settings::shared())
    , m_notifications(NotificationCenter::shared())
{
    // Runs before any window or message box is made, so every qtTrId() text resolves; the call
    // guards itself against a second run.
    installTranslations();
    installStyle();
    // Every window of the application shows Kestrova's own icon.
    QApplication::setWindowIcon(ViewStyle::applicationIcon());
    // The order is fixed: nothing goes on without the store.
    m_persistence = &PersistenceController::shared();
    m_networkMonitor = std::make_unique<NetworkMonitor>();
    // Set before anything can call setShowCatalogSetup(), which compares against it and would
    // otherwise read an uninitialised member.
    m_showCatalogSetup = false;
    m_updateService = std::make_unique<AppUpdateService>();
    m_updateService->startUpdater();
    // Runs before the settings-reading services are made, so they already see the first-launch
    // currency.
    registerDefaults(m_settings);

    ImageCacheService::Configuration images;
    images.applicationFolder = AppPaths::applicationFolder();
    images.settings = &m_settings;
    m_images = std::make_unique<ImageCacheService>(images);
    m_instructions = std::make_unique<LegoInstructionsService>(m_settings);
    // Without a store handed in, the keychain uses SecretStoreQtKeychain.
    m_keychain
        = std::make_unique<KeychainService>(secrets ? std::move(secrets) : std::make_unique<SecretStoreQtKeychain>());
    // The host callback reads the provider's own host key on every call and falls back to the
    // provider's default host, so a host changed in the settings applies without rebuilding the
    // registry.
    m_pricing = std::make_unique<PricingProviderRegistry>(
        *m_keychain, [settings = &m_settings](const std::string &providerId, const std::string &defaultHost) {
            return settings
                ->string(SettingKeys::pricingHostKey(QString::fromStdString(providerId)),
                    QString::fromStdString(defaultHost))
                .toStdString();
        });
    // Needs the price registry made just above: the provider callback asks it for the first
    // configured provider, bulk or not, at each use.
    m_sync = std::make_unique<CatalogSyncService>(
        m_persistence->container(), &currentCatalog,
        [pricing = m_pricing.get()](bool preferBulk) { return pricing->firstConfiguredProvider(preferBulk); },
        [settings = &m_settings] { return settings->catalogHost(); });
    // The slot pairs the reader with setShared, so the database service can swap in a rebuilt
    // catalog that every currentCatalog() caller then gets.
    m_catalogDatabase = std::make_unique<CatalogDatabaseService>(m_settings, m_notifications,
        CatalogDatabaseService::CatalogSlot { &currentCatalog, &RebrickableCatalog::setShared });

    connect(m_updateService.get(), &AppUpdateService::checkStarted, this, &KestrovaApp::showUpdateCheck);
    connect(m_updateService.get(), &AppUpdateService::checkRaised, this, &KestrovaApp::showUpdateCheck);
    // Services stop when the event loop ends; shutDownServices() also runs from the destructor,
    // and its m_shutDown flag makes the second call do nothing.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &KestrovaApp::shutDownServices);
    // Closing the last window quits like the Quit command: pending changes are stored or asked about first.
    // The application's own windows ask before they close (eventFilter()); this takes any other.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Qt's own quit on the last closed window is off, so every such close goes through quit()
        // and its prompt. While closeAllAndQuit() closes the windows, lastWindowClosed must not
        // start a second quit, hence the m_closingAll test.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        connect(app, &QGuiApplication::lastWindowClosed, this, [this] {
            if (!m_closingAll)
                quit();
        });
    }
}

KestrovaApp::~KestrovaApp()
{
    // QPointer gives null for a window already destroyed, and deleting null does nothing.
    for (const QPointer<MainWindow> &window : std::as_const(m_mainWindows))
        delete window.data();
    delete m_settingsWindow.data();
    for (const auto &window : std::as_const(m_checklistWindows))
        delete window.data();
    // The windows are gone: the services stop their work, then go in the reverse order of their making.
    shutDownServices();
    // What the windows wrote as they went is in the settings file too.
    m_settings.flush();
}

void KestrovaApp::installTranslations()
{
    // The static flag holds for the whole process, so a second application object installs no
    // second pair of translators.
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    // English first, so that every key has a text; a translation of the locale, when embedded, wins.
    auto *english = new QTranslator(QCoreApplication::instance());
    if (english->load(QStringLiteral(":/i18n/kestrova_en.qm")))
        QCoreApplication::installTranslator(english);
    else
        qCCritical(Logger::general()) << "The English string catalog is missing from the application";
    auto *local = new QTranslator(QCoreApplication::instance());
    // An English locale keeps only the English catalog; a locale with no embedded translation
    // frees the unused translator.
    if (QLocale().language() != QLocale::English
        && local->load(QLocale(), QStringLiteral("kestrova"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(local);
    else
        delete local;
}

void KestrovaApp::installStyle()
{
    // Nothing to do without a QApplication (a core-only process) or when the style already is
    // FocusRingStyle.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())
        || qobject_cast<FocusRingStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new FocusRingStyle);
}

QString KestrovaApp::preferredCurrency(const QLocale &locale)
{
    // A locale whose ISO currency code is not among Formatters::supportedCurrencyCodes() gets the
    // setting's default value instead.
    const QString code = locale.currencySymbol(QLocale::CurrencyIsoCode);
    return Formatters::supportedCurrencyCodes().contains(code) ? code : SettingKeys::preferredCurrency.defaultValue;
}

void KestrovaApp::registerDefaults(Settings &settings, const QLocale &locale)
{
    // Runs once per settings file: a later launch keeps a currency the user has since chosen.
    if (settings.value(SettingKeys::hasRegisteredDefaults))
        return;
    settings.setValue(SettingKeys::preferredCurrency, preferredCurrency(locale));
    settings.setValue(SettingKeys::hasRegisteredDefaults, true);
}

MainWindow *KestrovaApp::newMainWindow()
{
    // Every main window gets the same store, its view context and the services, by reference; the
    // application keeps them alive longer than any window.
    const MainWindow::Services services { m_persistence->container(), m_persistence->container().viewContext(), *m_sync,
        *m_catalogDatabase, *m_updateService, m_settings, *m_images,
        { m_settings, m_notifications, &currentCatalog, m_catalogDatabase->searchPool() }, *m_instructions };
    auto *window = new MainWindow(services);
    m_mainWindows.append(window);
    connect(window, &MainWindow::appeared, this, [this, window] { mainWindowAppeared(window); });
    connect(window, &MainWindow::newWindowRequested, this, &KestrovaApp::newMainWindow);
    connect(window, &MainWindow::settingsRequested, this, &KestrovaApp::showSettings);
    connect(window, &MainWindow::aboutRequested, this, [this, window] { showAbout(window); });
    connect(window, &MainWindow::quitRequested, this, &KestrovaApp::quit);
    connect(window, &MainWindow::catalogSetupDismissed, this, [this] { setShowCatalogSetup(false); });
    connect(
        window, &MainWindow::partsChecklistRequested, this, [this](const ObjectID &copy) { openPartsChecklist(copy); });
    // Each window follows later changes of the setup flag; mainWindowAppeared() gives it the
    // current value, since the signal fires only on changes.
    connect(this, &KestrovaApp::showCatalogSetupChanged, window, &MainWindow::setCatalogSetupShown);
    // Lets eventFilter() intercept this window's close when it is the last one on screen.
    window->installEventFilter(this);
    window->show();
    return window;
}

QList<MainWindow *> KestrovaApp::mainWindows() const
{
    QList<MainWindow *> windows;
    // m_mainWindows is never pruned, so destroyed windows stay in it as null pointers and are
    // skipped here.
    for (const QPointer<MainWindow> &window : m_mainWindows)
        if (window)
            windows.append(window);
    return windows;
}

void KestrovaApp::mainWindowAppeared(MainWindow *window)
{
    // The read-only warning is shown once per application, over the first main window that comes
    // on screen.
    if (!m_toldReadOnly) {
        m_toldReadOnly = true;
        warnWhenReadOnly(m_persistence->container(), window);
    }
    checkCatalogOnAppear();
    window->setCatalogSetupShown(m_showCatalogSetup);
    dailyCatalogUpdateCheck();
}

QMessageBox *KestrovaApp::warnWhenReadOnly(const Container &store, QWidget *window)
{
    if (!store.isReadOnly())
        return nullptr;
    qCCritical(Logger::persistence()).noquote()
        << QStringLiteral("The store %1 opened read-only: changes cannot be saved")
               .arg(PersistenceController::storePath());
    // Opened with open(), not exec(): window-modal over that window only, deleted when closed, so
    // the returned pointer is valid only until the user dismisses it.
    auto *box = new QMessageBox(QMessageBox::Warning,
        //% "The Collection Is Read-Only"
        qtTrId("store.readOnly.title"),
        //% "Nothing you change can be saved: the collection file %1 can only be read."
        qtTrId("store.readOnly.message").arg(PersistenceController::storePath()), QMessageBox::Ok, window);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return box;
}

void KestrovaApp::checkCatalogOnAppear()
{
    const auto catalog = currentCatalog();
    // No catalog, or one of schema version 0 or 1, shows the setup sheet; version 2 and above does
    // not.
    if (!catalog || catalog->schemaVersion() <= 1)
        setShowCatalogSetup(true);
}

void KestrovaApp::dailyCatalogUpdateCheck(const QDateTime &now)
{
    m_catalogDatabase->dailyCatalogUpdateCheck(now);
}

void KestrovaApp::setShowCatalogSetup(bool show)
{
    // Emits only on a real change, so windows are not told the same value twice.
    if (show == m_showCatalogSetup)
        return;
    m_showCatalogSetup = show;
    emit showCatalogSetupChanged(show);
}

void KestrovaApp::raiseMainWindow()
{
    const QList<MainWindow *> windows = mainWindows();
    if (windows.isEmpty()) {
        newMainWindow();
        return;
    }
    // Defaults to the window opened last; the loop replaces it with the active one when there is
    // one.
    MainWindow *window = windows.last();
    for (MainWindow *candidate : windows)
        if (candidate->isActiveWindow())
            window = candidate;
    // Clears only the minimised bit, so a maximised or full-screen window keeps that state.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

SettingsWindow *KestrovaApp::showSettings()
{
    // Made on first use; when the window has been destroyed the QPointer is null and a new one is
    // made.
    if (!m_settingsWindow) {
        const SettingsWindow::Services services { m_settings, *m_keychain, *m_pricing, *m_catalogDatabase, *m_images,
            *m_sync, m_persistence->container(), *m_updateService, AppPaths::applicationFolder() };
        m_settingsWindow = new SettingsWindow(services);
        m_settingsWindow->installEventFilter(this);
        connect(m_settingsWindow, &SettingsWindow::quitRequested, this, &KestrovaApp::quit);
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
    return m_settingsWindow;
}

PartsChecklistWindow *KestrovaApp::openPartsChecklist(const QUrl &copyURI)
{
    // operator[] inserts a null entry for an unknown URI, and the reference lets the new window be
    // stored straight into the hash, one per URI.
    QPointer<PartsChecklistWindow> &window = m_checklistWindows[copyURI];
    if (!window) {
        Container &store = m_persistence->container();
        std::unique_ptr<PartsChecklistViewModel> viewModel;
        const std::optional<ObjectID> id = store.managedObjectID(copyURI);
        // A URI with no object ID, or one naming no BrickSet in the view context, leaves viewModel
        // null, and the window is made empty.
        if (auto *copy = id ? store.viewContext().existingObject<BrickSet>(*id) : nullptr) {
            const ViewModelEnvironment environment { m_settings, m_notifications, &currentCatalog,
                m_catalogDatabase->searchPool() };
            viewModel = std::make_unique<PartsChecklistViewModel>(*copy, store, environment);
        }
        window = new PartsChecklistWindow(copyURI, std::move(viewModel), *m_images);
        connect(window, &PartsChecklistWindow::quitRequested, this, &KestrovaApp::quit);
        window->installEventFilter(this);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

PartsChecklistWindow *KestrovaApp::openPartsChecklist(const ObjectID &copy)
{
    return openPartsChecklist(copy.uriRepresentation());
}

void KestrovaApp::showAbout(QWidget *parent)
{
    // A stack box run with exec(): modal, and gone when the call returns.
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Information);
    //% "About Kestrova"
    box.setWindowTitle(qtTrId("menu.about"));
    //% "Kestrova %1"
    box.setText(qtTrId("about.title").arg(AppUpdateService::currentVersion()));
    //% "Keep your LEGO collection: owned sets, the wishlist, the catalogue of every set and market prices."
    box.setInformativeText(qtTrId("about.description"));
    box.exec();
}

void KestrovaApp::showUpdateCheck()
{
    // While a check's window is open it is brought back; WA_DeleteOnClose deletes it on close,
    // which nulls the QPointer, so the next check makes a new one.
    if (m_updateCheckWindow) {
        m_updateCheckWindow->show();
        m_updateCheckWindow->raise();
        m_updateCheckWindow->activateWindow();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Information,
        //% "Software Update"
        qtTrId("updates.check.title"),
        //% "You are running Kestrova %1."
        qtTrId("updates.check.message").arg(AppUpdateService::currentVersion()), QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    //% "Kestrova is updated by the package manager that installed it; newer versions arrive with its updates."
    box->setInformativeText(qtTrId("updates.check.source"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the box ends the update service's check session.
    connect(box, &QMessageBox::finished, m_updateService.get(), &AppUpdateService::endCheck);
    m_updateCheckWindow = box;
    box->show();
}

void KestrovaApp::quit()
{
    // A second quit while one runs is ignored; the settled handler clears the flag before it asks,
    // so Try Again can start a new round.
    if (m_quitting)
        return;
    m_quitting = true;
    // Everything pending is tried once more first: keys typed just before go to the keychain now, those it
    // refused are tried again, then the collection's changes. The answers come back through the event loop,
    // so the windows stay responsive meanwhile.
    if (!m_settingsWindow && m_keychain->unsavedCount() == 0) {
        storePendingAndAsk();
        return;
    }
    // Keys typed in the open settings window are handed to the keychain first, so the retry below
    // includes them.
    if (m_settingsWindow)
        m_settingsWindow->apiKeysTab()->viewModel().savePendingNow();
    // A retry that threw leaves the keys it did not store counted as unsaved: the prompt still asks.
    handBack(
        m_keychain->retryUnsaved(), this, [this] { storePendingAndAsk(); },
        [this](const QString &reason) {
            // A failed retry is logged and the quit still goes on, so it cannot stall on the
            // keychain.
            qCCritical(Logger::general(), "Retrying the unsaved keys failed: %s", qUtf8Printable(reason));
            storePendingAndAsk();
        });
}

void KestrovaApp::storePendingAndAsk()
{
    PendingChanges &changes = m_persistence->container().pendingChanges();
    // Held in a shared pointer so the lambda can disconnect itself: the handler runs for one
    // settled signal only.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&changes, &PendingChanges::settled, this, [this, connection] {
        disconnect(*connection);
        m_quitting = false;
        const PendingChanges &pending = m_persistence->container().pendingChanges();
        const int keys = m_keychain->unsavedCount();
        // For example two pending changes and one refused key give 3, and the prompt says 3
        // changes could not be saved.
        const int unsaved = pending.pendingCount() + keys;
        if (unsaved == 0) {
            closeAllAndQuit();
            return;
        }
        // askBeforeDropping() runs a nested event loop until the user answers.
        switch (askBeforeDropping(unsaved, pending.heldCount(), keys, activeWindowOrNull(), pending.failureCauses())) {
        case QuitAnswer::tryAgain:
            quit();
            break;
        case QuitAnswer::quitAnyway:
            qCCritical(Logger::persistence()).noquote()
                << QStringLiteral("Quit with %1 changes not saved, at the collector's choice").arg(unsaved);
            closeAllAndQuit();
            break;
        case QuitAnswer::cancel:
            // Cancel over a closing window leaves it open; with no closing window and no visible
            // main window, one is raised or made so the application is not left without a window.
            if (m_closingWindow)
                m_closingWindow = nullptr; // it stays as it was
            else if (!activeWindowOrNull())
                raiseMainWindow();
            break;
        }
    });
    // Called after connecting, so a settled signal sent during storeAll() still reaches the
    // handler.
    changes.storeAll();
}

bool KestrovaApp::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = qobject_cast<QWidget *>(watched);
    // Lets through every event but Close, closes made by closeAllAndQuit(), non-widgets, and
    // windows whose closing leaves another on screen.
    if (event->type() != QEvent::Close || m_closingAll || !window || !isLastWindow(window))
        return QObject::eventFilter(watched, event);
    // The window stays until the quit's answer: closed now, a Cancel could only bring back another one.
    event->ignore();
    // While a quit runs the close is still refused, but no second quit starts.
    if (!m_quitting) {
        m_closingWindow = window;
        quit();
    }
    return true;
}

bool KestrovaApp::isLastWindow(const QWidget *window)
{
    // Closing a hidden window changes nothing on screen.
    if (!window->isVisible())
        return false;
    // Counts only visible top-level windows with WA_QuitOnClose that are neither popups nor
    // tooltips; any one of them besides this window means it is not the last.
    for (const QWidget *other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !other->parentWidget() && other->testAttribute(Qt::WA_QuitOnClose)
            && other->windowType() != Qt::Popup && other->windowType() != Qt::ToolTip)
            return false;
    return true;
}

QWidget *KestrovaApp::activeWindowOrNull() const
{
    // The window whose close started the quit comes first, so the prompt sits over it.
    if (m_closingWindow)
        return m_closingWindow;
    for (MainWindow *window : mainWindows())
        if (window->isVisible())
            return window;
    return nullptr;
}

QMessageBox *KestrovaApp::quitPrompt(
    int unsaved, int held, int keys, QWidget *parent, const QList<StoreError::Cause> &causes)
{
    auto *box = new QMessageBox(parent);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Warning);
    //% "Unsaved Changes"
    box->setWindowTitle(qtTrId("quit.unsaved.title"));
    //% "%n change(s) could not be saved."
    box->setText(qtTrId("quit.unsaved.message", unsaved));
    // Why: what the store said of each failed change (each cause once), then the changes no retry can store.
    QStringList detail;
    // Each cause the store reported adds its text, in the list's order.
    for (const StoreError::Cause cause : causes)
        detail.append(StoreError::causeText(cause));
    // For example 3 unsaved with 1 held and 1 key and no causes leaves 1 failed for no stated
    // cause, shown as the "other" cause.
    if (detail.isEmpty() && unsaved > held + keys)
        detail.append(StoreError::causeText(StoreError::Cause::other));
    if (held > 0)
        //% "%n of them cannot be stored as entered (a price that does not read, or has too many digits): correct them
        // first."
        detail.append(qtTrId("quit.unsaved.held", held));
    if (keys > 0)
        //% "%n of them are keys of the price services that the keychain did not take."
        detail.append(qtTrId("quit.unsaved.keys", keys));
    //% "Quit Anyway loses these changes."
    detail.append(qtTrId("quit.unsaved.loss"));
    box->setInformativeText(detail.join(u' '));
    //% "Try Again"
    QPushButton *retry = box->addButton(qtTrId("quit.unsaved.tryAgain"), QMessageBox::AcceptRole);
    //% "Quit Anyway"
    QPushButton *drop = box->addButton(qtTrId("quit.unsaved.quitAnyway"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // askBeforeDropping() tells the answers apart by these object names.
    retry->setObjectName(QStringLiteral("tryAgain"));
    drop->setObjectName(QStringLiteral("quitAnyway"));
    box->setDefaultButton(retry);
    return box;
}

KestrovaApp::QuitAnswer KestrovaApp::askBeforeDropping(
    int unsaved, int held, int keys, QWidget *parent, const QList<StoreError::Cause> &causes)
{
    std::unique_ptr<QMessageBox> box(quitPrompt(unsaved, held, keys, parent, causes));
    box->exec();
    // Escape or the window's close button gives Cancel or no clicked button; both read as cancel.
    const QString name = box->clickedButton() ? box->clickedButton()->objectName() : QString();
    if (name == QStringLiteral("tryAgain"))
        return QuitAnswer::tryAgain;
    if (name == QStringLiteral("quitAnyway"))
        return QuitAnswer::quitAnyway;
    return QuitAnswer::cancel;
}

void KestrovaApp::closeAllAndQuit()
{
    // While set, eventFilter() lets the closes through and lastWindowClosed starts no quit; it is
    // cleared before QCoreApplication::quit() ends the event loop.
    m_closingAll = true;
    m_closingWindow = nullptr;
    for (MainWindow *window : mainWindows())
        window->close();
    if (m_settingsWindow)
        m_settingsWindow->close();
    for (const auto &window : std::as_const(m_checklistWindows))
        if (window)
            window->close();
    m_closingAll = false;
    QCoreApplication::quit();
}

void KestrovaApp::shutDownServices()
{
    // Runs from aboutToQuit and again from the destructor; only the first call does the work.
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_settingsWindow)
        m_settingsWindow->close();
    // The background work is cancelled before waiting on the keychain, so the wait covers only its
    // own pending saves.
    m_catalogDatabase->cancelUpdate();
    m_sync->cancelAll();
    m_images->shutdown();
    m_instructions->shutdown();
    // A credential typed just before the quit is saved, not lost.
    m_keychain->waitForBackgroundWork();
    // The settings the windows wrote as they closed go to the file now.
    m_settings.flush();
}

} // namespace Kestrova
