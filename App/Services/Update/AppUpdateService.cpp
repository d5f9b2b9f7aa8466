/*
 * Derives canCheck from the started and checking flags. updateCanCheck() recomputes it after each
 * change and emits only when the value actually changes.
 */
#include "AppUpdateService.h"

#include <QCoreApplication>

namespace Kestrova {

AppUpdateService::AppUpdateService(QObject *parent)
    : QObject(parent)
{
}

void AppUpdateService::startUpdater()
{
    m_started = true;
    updateCanCheck();
}

void AppUpdateService::checkForUpdates()
{
    // An open session is raised rather than reopened. canCheck is false then, so the next test
    // would otherwise drop the call.
    if (m_started && m_checking) {
        emit checkRaised();
        return;
    }
    if (!m_canCheck)
        return;
    m_checking = true;
    // canCheckForUpdatesChanged(false) is emitted before checkStarted.
    updateCanCheck();
    emit checkStarted();
}

void AppUpdateService::endCheck()
{
    m_checking = false;
    updateCanCheck();
}

QString AppUpdateService::currentVersion()
{
    return QCoreApplication::applicationVersion();
}

void AppUpdateService::updateCanCheck()
{
    const bool canCheck = m_started && !m_checking;
    if (canCheck == m_canCheck)
        return;
    m_canCheck = canCheck;
    emit canCheckForUpdatesChanged(m_canCheck);
}

} // namespace Kestrova
