#include "KestrovaApp.h"

#include <Views/MainWindow.h>

#include <QApplication>
#include <QSocketNotifier>

#include <KestrovaNet/GlobalSetup.h>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal) quit the application in an orderly
// way: the handler only writes a byte to a socket pair, and the event loop, reading the other end, quits.
int g_signalSockets[2] = {-1, -1};

void onTerminationSignal(int)
{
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
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return true;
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

    // The collection store is loaded first, inside the application's construction; a store that cannot
    // be loaded stops the process there with its message, and no window ever shows without it.
    Kestrova::KestrovaApp kestrova;
    if (handlesSignals) {
        auto *notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &kestrova, [&kestrova] {
            char byte = 0;
            [[maybe_unused]] const ssize_t read = ::read(g_signalSockets[1], &byte, 1);
            kestrova.quit();
        });
    }
    kestrova.newMainWindow();
    return QApplication::exec();
}
