#include "PersistenceController.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("Kestrova"));

    // The collection store is loaded before anything else; a store that cannot be loaded stops the
    // process here with its message, and no window ever shows without it.
    Kestrova::PersistenceController::shared();

    // No main window exists yet: the store is open, quit cleanly.
    return 0;
}
