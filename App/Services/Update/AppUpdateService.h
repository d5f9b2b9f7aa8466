#pragma once

#include <QObject>
#include <QString>

namespace Kestrova {

// The application's updater, behind the interface that the menu's "Check for Updates…" item and the
// settings window use: an observable can-check state and a check-now operation.
//
// Kestrova on Linux is installed and updated by the package manager that installed it, so this layer
// fetches, verifies and installs nothing. A check opens a check session that tells the running version
// and where updates come from; the view layer shows the session in a window of its own (checkStarted)
// and ends it when that window closes (endCheck). The updater cannot check before it is started and
// while a session is open.
//
// GUI thread only.
class AppUpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // The application object makes the one service and starts it.
    // A service whose updater is not started yet.
    explicit AppUpdateService(QObject *parent = nullptr);

    // Starts the updater: from now on it can check. Starting twice changes nothing.
    void startUpdater();
    bool isStarted() const { return m_started; }

    bool canCheckForUpdates() const { return m_canCheck; }

    // A user-initiated check: opens a check session (checkStarted) unless the updater cannot check; while a
    // session is open, asks for its window to come forward (checkRaised).
    void checkForUpdates();
    // Ends the open check session; the updater can check again.
    void endCheck();
    bool isChecking() const { return m_checking; }

    // The version of the running application.
    static QString currentVersion();

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkStarted();
    void checkRaised();

private:
    void updateCanCheck();

    bool m_started = false;
    bool m_checking = false;
    bool m_canCheck = false;
};

} // namespace Kestrova
