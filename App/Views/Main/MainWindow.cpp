#include "MainWindow.h"

#include "ContentView.h"
#include "Views/Common/QuitShortcut.h"
#include "Views/Exchange/CollectionFileExchange.h"
#include "Views/Main/CatalogUpdateNotice.h"
#include "Views/Main/PendingActionsNotice.h"
#include "Views/SetList/SetListView.h"
#include "Views/Setup/CatalogSetupView.h"

#include <Foundation/Settings.h>
#include <Services/Update/AppUpdateService.h>
#include <ViewModels/SetListViewModel.h>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWindow>

namespace Kestrova {

MainWindow::MainWindow(const Services &services, QWidget *parent)
    : QMainWindow(parent)
    , m_services(services)
    , m_models(new MainWindowModels(services, this))
    , m_content(new ContentView(*m_models, this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_content, 1);
    setCentralWidget(central);
    // Over the content's bottom edge, not in the layout: the content never moves for them.
    m_pendingNotice = new PendingActionsNotice(m_models->pendingActionsNotice(), central);
    m_updateNotice = new CatalogUpdateNotice(m_models->catalogUpdateNotice(), central, m_pendingNotice);
    // A notice that goes with the keyboard on it hands it to the list the collector works in.
    for (NoticeBar *notice : std::initializer_list<NoticeBar *> { m_pendingNotice, m_updateNotice })
        notice->setKeyboardHome(
            [content = QPointer(m_content)] { return content ? content->keyboardHome() : nullptr; });
    resize(defaultSize);
    setMinimumSize(900, 560);
    restoreFrame();
    setWindowTitle(m_content->title());
    connect(m_content, &ContentView::titleChanged, this, &QWidget::setWindowTitle);
    connect(
        m_content->setListView(), &SetListView::partsChecklistRequested, this, &MainWindow::partsChecklistRequested);
    connect(m_content, &ContentView::partsChecklistRequested, this, &MainWindow::partsChecklistRequested);
    makeMenus();
    m_exchange = new CollectionFileExchange(*this, m_models->exchange());
}

MainWindow::~MainWindow()
{
    // The views and the file exchange go before the view models they are bound to.
    delete m_exchange;
    delete takeCentralWidget();
}

QAction *MainWindow::addCommand(QMenu *menu, const QString &text, const QKeySequence &shortcut)
{
    auto *action = new QAction(text, this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    if (menu)
        menu->addAction(action);
    else
        addAction(action);
    return action;
}

void MainWindow::makeMenus()
{
    //% "&File"
    QMenu *file = menuBar()->addMenu(qtTrId("menu.file"));
    //% "New Window"
    connect(addCommand(file, qtTrId("menu.newWindow"), QKeySequence::New), &QAction::triggered, this,
        &MainWindow::newWindowRequested);
    file->addSeparator();
    //% "Export Collection…"
    m_exportAction = addCommand(file, qtTrId("menu.exportData"), QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(m_exportAction, &QAction::triggered, this, [this] { m_exchange->showExporter(); });
    //% "Import Collection…"
    m_importAction = addCommand(file, qtTrId("menu.importData"), QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(m_importAction, &QAction::triggered, this, [this] { m_exchange->showImporter(); });
    file->addSeparator();
    //% "Close Window"
    connect(
        addCommand(file, qtTrId("menu.closeWindow"), QKeySequence::Close), &QAction::triggered, this, &QWidget::close);
    //% "Quit Kestrova"
    QAction *quit = addCommand(file, qtTrId("menu.quit"), QKeySequence::Quit);
    quit->setShortcuts(quitShortcuts());
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);

    //% "&Edit"
    QMenu *edit = menuBar()->addMenu(qtTrId("menu.edit"));
    //% "Settings…"
    QAction *settings = addCommand(edit, qtTrId("menu.settings"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, &MainWindow::settingsRequested);

    //% "&Help"
    QMenu *help = menuBar()->addMenu(qtTrId("menu.help"));
    //% "About Kestrova"
    QAction *about = addCommand(help, qtTrId("menu.about"), QKeySequence());
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::aboutRequested);
    //% "Check for Updates…"
    m_checkForUpdatesAction = addCommand(help, qtTrId("settings.about.checkForUpdates"), QKeySequence());
    m_checkForUpdatesAction->setMenuRole(QAction::ApplicationSpecificRole);
    AppUpdateService &updater = m_services.updater;
    m_checkForUpdatesAction->setEnabled(updater.canCheckForUpdates());
    connect(&updater, &AppUpdateService::canCheckForUpdatesChanged, m_checkForUpdatesAction, &QAction::setEnabled);
    connect(m_checkForUpdatesAction, &QAction::triggered, &updater, &AppUpdateService::checkForUpdates);

    // Ctrl+F: the window's own command, in no menu.
    m_findAction = addCommand(nullptr, QString(), QKeySequence::Find);
    connect(m_findAction, &QAction::triggered, this, [this] { m_models->list().requestSearchFocus(); });
}

void MainWindow::setCatalogSetupShown(bool shown)
{
    if (!shown) {
        if (m_setupSheet)
            m_setupSheet->dismiss();
        return;
    }
    if (m_setupSheet)
        return;
    auto *sheet = new CatalogSetupView(m_services.catalogDatabase, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_setupSheet = sheet;
    connect(sheet, &CatalogSetupView::dismissed, this, &MainWindow::catalogSetupDismissed);
    connect(sheet, &CatalogSetupView::quitRequested, this, &MainWindow::quitRequested);
    // Shown once this window is on screen (the request may come from inside its own show): a window manager
    // stacks a window mapped after its dialog over that dialog.
    QMetaObject::invokeMethod(this, &MainWindow::presentSetupSheet, Qt::QueuedConnection);
}

void MainWindow::presentSetupSheet()
{
    CatalogSetupView *sheet = m_setupSheet;
    if (!sheet || sheet->isDismissing())
        return;
    if (!sheet->isVisible())
        sheet->show();
    // The sheet stays above this window: its transient parent is this window.
    if (QWindow *handle = sheet->windowHandle(); handle && handle->transientParent() != windowHandle())
        handle->setTransientParent(windowHandle());
    sheet->raise();
    sheet->activateWindow();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // This window, blocked by its sheet, brought to the front: the sheet comes with it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_setupSheet && m_setupSheet->isVisible())
        presentSetupSheet();
}

void MainWindow::restoreFrame()
{
    const QRect frame = m_services.settings.value(SettingKeys::mainWindowGeometry);
    if (frame.isValid()) {
        // A frame left on a screen that is gone keeps its size and lets the system place the window.
        if (QGuiApplication::screenAt(frame.center()))
            setGeometry(frame);
        else
            resize(frame.size());
    }
    if (m_services.settings.value(SettingKeys::mainWindowIsMaximized))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::restoreColumns()
{
    const QVariantList stored = m_services.settings.value(SettingKeys::mainWindowSplitterSizes);
    if (stored.size() != m_content->splitter()->count())
        return;
    QList<int> sizes;
    for (const QVariant &value : stored) {
        bool ok = false;
        const int size = value.toInt(&ok);
        // Every new window starts with all three columns shown.
        if (!ok || size <= 0)
            return;
        sizes.append(size);
    }
    m_content->setColumnSizes(sizes);
}

void MainWindow::storeFrame()
{
    if (!m_appeared)
        return;
    Settings &settings = m_services.settings;
    const bool maximized = isMaximized();
    settings.setValue(SettingKeys::mainWindowGeometry, maximized ? normalGeometry() : geometry());
    settings.setValue(SettingKeys::mainWindowIsMaximized, maximized);
    QVariantList sizes;
    for (int size : m_content->columnSizes())
        sizes.append(size);
    settings.setValue(SettingKeys::mainWindowSplitterSizes, sizes);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_appeared || event->spontaneous())
        return;
    restoreColumns();
    m_appeared = true;
    emit appeared();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    storeFrame();
    QMainWindow::closeEvent(event);
}

} // namespace Kestrova
