#include "Foundation/AppPaths.h"
#include "Foundation/Settings.h"
#include "InstanceGuard.h"
#include "KestrovaApp.h"
#include "Models/PersistenceController.h"

#include <Views/Main/MainWindow.h>
#include <Views/Settings/AboutSettingsTab.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <KestrovaNet/GlobalSetup.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal) quit the application in an orderly
// way once it has loaded its store: the handler only writes a byte to a socket pair, and the event loop,
// reading the other end, quits. Before that there is nothing to save, and the signal ends the process at
// once: while a later start asks the running one (or tells that it could not), as its default action does;
// while the store loads (a read that may wait for another program's lock), with success, as the quit asked.
enum SignalPhase : int { claiming, loadingStore, running };
int g_signalSockets[2] = { -1, -1 };
volatile std::sig_atomic_t g_signalPhase = claiming;

void onTerminationSignal(int signal)
{
    switch (g_signalPhase) {
    case claiming:
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    case loadingStore:
        ::_exit(EXIT_SUCCESS);
    default:
        break;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
}

bool installTerminationHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSockets) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
    return true;
}

// How long a later start waits for the running one's answer, and shows that it got none: a running start
// answers at once, and a stopped or hung one must not keep a later start (or a script that runs it) waiting.
constexpr std::chrono::milliseconds claimPatience = std::chrono::seconds(5);
constexpr std::chrono::milliseconds noticeTimeout = std::chrono::seconds(8);

// Another process runs on this profile but did not answer: said on the terminal and in a message box that
// closes by itself after noticeTimeout.
void tellAlreadyRunning()
{
    Kestrova::KestrovaApp::installTranslations();
    //% "Kestrova is already running."
    const QString text = qtTrId("app.alreadyRunning");
    //% "Its window could not be brought to the front. Close Kestrova before you start it again."
    const QString detail = qtTrId("app.alreadyRunning.detail");
    std::fputs(qPrintable(text + u' ' + detail + u'\n'), stderr);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kestrova"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    QTimer::singleShot(noticeTimeout, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}

// The profile's lock file could not be made (a full disk, a folder that cannot be written): said on the
// terminal and in a window-modal warning over the first main window.
void tellUnguarded(QWidget *window)
{
    //% "Kestrova could not create its lock file."
    const QString text = qtTrId("app.lockFileFailed");
    //% "The disk may be full or the folder cannot be written. Free space or fix its permissions, then restart."
    const QString detail = qtTrId("app.lockFileFailed.detail");
    std::fputs(qPrintable(text + u' ' + detail + u'\n'), stderr);
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kestrova"), text, QMessageBox::Ok, window);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(detail);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread: libcurl's global state and the signal handlers.
    const KestrovaNet::GlobalSetup network;
    const bool handlesSignals = installTerminationHandlers();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(Kestrova::KestrovaApp::version);
    // The build a packager gave (-DKESTROVA_BUILD_NUMBER=...), shown after the version in the About tab.
    if (*KestrovaCore::buildNumber != '\0')
        app.setProperty(Kestrova::AboutSettingsTab::buildProperty, QString::fromLatin1(KestrovaCore::buildNumber));
    // The installed desktop entry (kestrova.desktop) names the icon the desktop shows for the windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrova"));

    // One application per profile: a later start shows the running one's window and ends, before it
    // touches the store.
    Kestrova::InstanceGuard instance(Kestrova::AppPaths::applicationFolder(), claimPatience);
    const Kestrova::InstanceGuard::Claim claim = instance.claim();
    switch (claim) {
    case Kestrova::InstanceGuard::Claim::first:
        // The profile is this process's alone, and so are its settings: a lock of the settings file that no
        // running process holds was left by a start killed while it wrote them, and no write waits for it.
        Kestrova::Settings::shared().setSoleWriter();
        break;
    case Kestrova::InstanceGuard::Claim::unguarded:
        break;
    case Kestrova::InstanceGuard::Claim::raisedRunning:
        return EXIT_SUCCESS;
    case Kestrova::InstanceGuard::Claim::runningUnreachable:
        tellAlreadyRunning();
        return EXIT_FAILURE;
    }

    // The collection store is loaded first, before the application's construction; a store that cannot
    // be loaded stops the process there with its message, and no window ever shows without it. Nothing is
    // changed yet while it loads, so a termination signal meanwhile ends the process at once. From here on
    // a termination signal waits for the event loop, which quits in order.
    Kestrova::KestrovaApp::installTranslations();
    g_signalPhase = loadingStore;
    Kestrova::PersistenceController::shared();
    g_signalPhase = running;
    Kestrova::KestrovaApp kestrova;
    QObject::connect(
        &instance, &Kestrova::InstanceGuard::raiseRequested, &kestrova, &Kestrova::KestrovaApp::raiseMainWindow);
    if (handlesSignals) {
        auto *notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &kestrova, [&kestrova] {
            char byte = 0;
            [[maybe_unused]] const ssize_t read = ::read(g_signalSockets[1], &byte, 1);
            kestrova.quit();
        });
    }
    QWidget *window = kestrova.newMainWindow();
    if (claim == Kestrova::InstanceGuard::Claim::unguarded)
        tellUnguarded(window);
    return QApplication::exec();
}
