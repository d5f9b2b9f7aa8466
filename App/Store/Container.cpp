/*
 * Wraps one store coordinator, opened on a file or in memory, and hands out contexts over it: the
 * view context made with the container, new background contexts on request, and pool jobs that
 * each get a context made on their own thread. The model, identifier and mode queries read
 * straight from the coordinator.
 */
#include "Container.h"

#include "Context.h"
#include "PendingChanges.h"
#include "StoreConnection_p.h"
#include "StoreCoordinator_p.h"

#include <QPromise>

#include <exception>

namespace Kestrova {

using KestrovaCore::Expected;
using KestrovaCore::unexpected;

Container::Container(std::shared_ptr<StoreCoordinator> coordinator)
    : m_coordinator(std::move(coordinator))
    , m_viewContext(new Context(m_coordinator, QStringLiteral("viewContext")))
{
    // The view context takes in other contexts' saves and uses its own busy wait instead of the
    // one every context starts with.
    m_viewContext->setAutomaticallyMergesChanges(true);
    m_viewContext->setBusyTimeoutMs(kViewContextBusyTimeoutMs);
    m_pool.setMaxThreadCount(4);
    m_changes = std::make_unique<PendingChanges>(*this);
}

Container::~Container()
{
    m_changes.reset();
    m_pool.waitForDone();
}

Expected<std::unique_ptr<Container>, StoreError> Container::open(
    const ManagedObjectModel &model, const QString &path, OpenMode mode)
{
    // openInMemory hands the coordinator an empty path, so open() refuses one to keep that case to
    // openInMemory.
    if (path.isEmpty())
        return unexpected(
            StoreError(StoreError::Code::cannotOpen, { { QStringLiteral("reason"), QStringLiteral("no path") } }));
    auto coordinator = StoreCoordinator::open(model, path, mode == OpenMode::readOnly);
    if (!coordinator)
        return unexpected(coordinator.error());
    return std::unique_ptr<Container>(new Container(std::move(*coordinator)));
}

Expected<std::unique_ptr<Container>, StoreError> Container::openInMemory(const ManagedObjectModel &model)
{
    auto coordinator = StoreCoordinator::open(model, QString());
    if (!coordinator)
        return unexpected(coordinator.error());
    return std::unique_ptr<Container>(new Container(std::move(*coordinator)));
}

const ManagedObjectModel &Container::model() const
{
    return m_coordinator->model();
}

QUuid Container::storeIdentifier() const
{
    return m_coordinator->storeIdentifier();
}

bool Container::isInMemory() const
{
    return m_coordinator->isInMemory();
}

bool Container::isReadOnly() const
{
    return m_coordinator->isReadOnly();
}

std::unique_ptr<Context> Container::newBackgroundContext()
{
    return std::unique_ptr<Context>(new Context(m_coordinator, QStringLiteral("backgroundContext")));
}

QFuture<void> Container::performBackgroundTask(std::function<void(Context &)> job)
{
    // The future reports the job's end, or its exception, as a run on the pool would.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // The lambda copies the coordinator pointer and never touches the container, so its context is
    // made and destroyed on the pool thread.
    m_pool.start([promise, coordinator = m_coordinator, job = std::move(job)] {
        try {
            Context context(coordinator, QStringLiteral("backgroundContext"));
            job(context);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached after a thrown job too, so the future always finishes, carrying the exception
        // when there was one.
        promise->finish();
    });
    return future;
}

std::optional<ObjectID> Container::managedObjectID(const QUrl &uri) const
{
    return m_coordinator->objectIDForURI(uri);
}

} // namespace Kestrova
