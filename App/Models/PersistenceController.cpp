/*
 * Opens the collection store for one controller: the file store at storePath(), or an in-memory
 * store, both over CollectionModel::model(). A store that fails to load never leaves the
 * constructor. stopAfterLoadFailure logs the error, writes it to standard error and exits the
 * process, so m_container only ever holds a loaded container.
 */
#include "PersistenceController.h"

#include "CollectionModel.h"
#include "Foundation/AppPaths.h"
#include "Foundation/Logging.h"
#include "Store/Container.h"
#include "Store/StoreError.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace Kestrova {

PersistenceController &PersistenceController::shared()
{
    // This is a function-local static, so it is built on the first call (the language makes that
    // initialisation thread-safe) and it always opens the file store, never the memory one.
    static PersistenceController instance(false);
    return instance;
}

PersistenceController::PersistenceController(bool inMemory)
{
    auto loaded = inMemory ? Container::openInMemory(CollectionModel::model())
                           : Container::open(CollectionModel::model(), storePath());
    // stopAfterLoadFailure is noreturn, so the dereference on the next line only runs for a loaded
    // result.
    if (!loaded)
        stopAfterLoadFailure(loaded.error());
    m_container = std::move(*loaded);
}

PersistenceController::~PersistenceController() = default;

QString PersistenceController::storePath()
{
    return QDir(AppPaths::applicationFolder()).filePath(QStringLiteral("Kestrova.sqlite"));
}

void PersistenceController::stopAfterLoadFailure(const StoreError &error)
{
    qCCritical(Logger::persistence()).noquote()
        << QStringLiteral("Failed to load persistent stores: %1, %2").arg(error.description(), error.userInfoText());
    // toLocal8Bit encodes the text for the console's local encoding before it goes through the C
    // stdio call.
    const QByteArray message
        = QStringLiteral("Unresolved error %1, %2\n").arg(error.description(), error.userInfoText()).toLocal8Bit();
    std::fputs(message.constData(), stderr);
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

} // namespace Kestrova
