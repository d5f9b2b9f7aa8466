#pragma once

#include "MainWindowModels.h"
#include "Views/Setup/CatalogSetupView.h"

#include <Store/ObjectID.h>

#include <QMainWindow>
#include <QPointer>
#include <QSize>

class QAction;

namespace Kestrova {

class CatalogUpdateNotice;
class PendingActionsNotice;
class CollectionFileExchange;
class ContentView;

// One main window: the three-column content (ContentView) with the window's own menu bar and actions
// (each window has its own; shortcuts act only in the window that has focus), the window's collection file
// exchange, and the catalog setup sheet the application binds to it. The window makes its view models
// through its own MainWindowModels (a child of the window), which owns them.
//
// Commands: File: New Window (Ctrl+N), Export… (Ctrl+E) and Import… (Ctrl+I) through the window's file
// exchange, Close Window (Ctrl+W), Quit (Ctrl+Q); Edit: Settings… (Ctrl+,); Help: About Kestrova, Check for
// Updates… (enabled while the updater can check). Ctrl+F asks the set list to focus its search field.
//
// A new window takes the size, position and column widths of the last main window that closed (when that
// frame still lies on a screen; the widths only when every column was shown); closing a window stores them
// (the "mainWindow.*" settings).
//
// GUI thread only; the services must outlive the window.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The size of a window that has no stored frame.
    static constexpr QSize defaultSize { 1320, 820 };

    using Services = MainWindowServices;

    explicit MainWindow(const Services &services, QWidget *parent = nullptr);
    ~MainWindow() override;

    const MainWindowModels &models() const { return *m_models; }
    ContentView *contentView() const { return m_content; }
    // The bar over the content's bottom edge (above the bar of actions not stored yet) that tells of a failed
    // catalog update.
    CatalogUpdateNotice *catalogUpdateNotice() const { return m_updateNotice; }
    // The bar over the content's bottom edge that lists the collector's actions not stored yet.
    PendingActionsNotice *pendingActionsNotice() const { return m_pendingNotice; }
    // The File menu's export and import: their dialogs and alerts.
    CollectionFileExchange *fileExchange() const { return m_exchange; }

    // Shows or closes the catalog setup sheet over this window: a window-modal dialog whose transient parent
    // is this window, shown once the window is on screen and raised whenever the window is activated.
    void setCatalogSetupShown(bool shown);
    CatalogSetupView *catalogSetupSheet() const { return m_setupSheet; }
    bool hasAppeared() const { return m_appeared; }

    QAction *exportAction() const { return m_exportAction; }
    QAction *importAction() const { return m_importAction; }
    QAction *checkForUpdatesAction() const { return m_checkForUpdatesAction; }
    QAction *findAction() const { return m_findAction; }

signals:
    // The window came on screen for the first time.
    void appeared();
    void newWindowRequested();
    void settingsRequested();
    void aboutRequested();
    void quitRequested();
    // The setup sheet closed itself after a completed build.
    void catalogSetupDismissed();
    // The parts checklist window of an owned copy was asked for.
    void partsChecklistRequested(const Kestrova::ObjectID &copy);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void makeMenus();
    void presentSetupSheet();
    void restoreFrame();
    void restoreColumns();
    void storeFrame();
    QAction *addCommand(QMenu *menu, const QString &text, const QKeySequence &shortcut);

    Services m_services;
    MainWindowModels *m_models;
    ContentView *m_content;
    CatalogUpdateNotice *m_updateNotice = nullptr;
    PendingActionsNotice *m_pendingNotice = nullptr;
    CollectionFileExchange *m_exchange = nullptr;
    QPointer<CatalogSetupView> m_setupSheet;
    bool m_appeared = false;
    QAction *m_exportAction = nullptr;
    QAction *m_importAction = nullptr;
    QAction *m_checkForUpdatesAction = nullptr;
    QAction *m_findAction = nullptr;
};

} // namespace Kestrova
