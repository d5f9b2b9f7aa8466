#include "KestrovaApp.h"

#include <Views/MainWindow.h>

#include <QApplication>

#include <curl/curl.h>

int main(int argc, char *argv[])
{
    // Before any thread: libcurl's global state.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(Kestrova::KestrovaApp::version);

    // The collection store is loaded first, inside the application's construction; a store that cannot
    // be loaded stops the process there with its message, and no window ever shows without it.
    Kestrova::KestrovaApp kestrova;
    kestrova.newMainWindow();
    const int status = QApplication::exec();
    curl_global_cleanup();
    return status;
}
