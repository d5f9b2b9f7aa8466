#pragma once

#include <Services/Catalog/CatalogDatabaseService.h>

#include <QDialog>

class QProgressBar;
class QPushButton;

namespace Kestrova {

class PlainLabel;
class SymbolView;

// The sheet in which the user gets a local catalog database: a first download and build, or a rebuild
// of a database too old to use. It shows the state of the catalog build service, starts a build,
// cancels the running one and retries after a failure; it does no catalog work of its own.
//
// The user cannot dismiss it: Esc and the window's close are ignored. It closes itself half a second
// after the service reaches `completed` (dismissed() is emitted then). Quitting the application stays
// possible from the sheet (its Quit button and Ctrl+Q), since the window it covers takes no input.
//
// The keyboard is on what the sheet offers: the start button (which Return presses too) when it opens, or
// Cancel or Try Again when it opens on a running or a failed build. When the page holding the keyboard gives
// way to the next state's, the keyboard moves to what that page offers, never on to Quit, which acts only when
// the user moves to it.
//
// GUI thread only; the service must outlive the sheet.
class CatalogSetupView : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 420;
    static constexpr int dismissDelayMs = 500;

    explicit CatalogSetupView(CatalogDatabaseService &service, QWidget *parent = nullptr);

    // Whether "rebrickable.sqlite" exists in the service's folder; asked afresh at each use.
    bool catalogFileExists() const;

    // The actions of the buttons: start (download, rebuild and retry alike) and cancel.
    void startBuild();
    void cancelBuild();

    // Closes the sheet for good (after a completed build).
    void dismiss();
    bool isDismissing() const { return m_dismissing; }

    // The content shown: "idle", "working", "completed" or "failed".
    QString shownState() const;

signals:
    void dismissed();
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

public slots:
    void reject() override;

private:
    void showState(const CatalogDatabaseService::State &state);
    void onStateChanged(const CatalogDatabaseService::State &state);
    QWidget *pageOf(CatalogDatabaseService::State::Kind kind) const;
    // What takes the keyboard while the state's page is shown: its button, or the page with none.
    QWidget *keyboardPlaceOf(CatalogDatabaseService::State::Kind kind) const;
    QWidget *makeIdlePage();
    QWidget *makeWorkingPage();
    QWidget *makeCompletedPage();
    QWidget *makeFailedPage();

    CatalogDatabaseService &m_service;
    bool m_dismissing = false;

    QWidget *m_idlePage = nullptr;
    PlainLabel *m_idleText = nullptr;
    QPushButton *m_startButton = nullptr;
    QWidget *m_workingPage = nullptr;
    QProgressBar *m_progress = nullptr;
    PlainLabel *m_status = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QWidget *m_completedPage = nullptr;
    QWidget *m_failedPage = nullptr;
    PlainLabel *m_failureMessage = nullptr;
    QPushButton *m_retryButton = nullptr;
};

} // namespace Kestrova
