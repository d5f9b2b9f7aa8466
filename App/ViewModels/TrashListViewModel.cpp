#include "TrashListViewModel.h"

#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "ObjectSelection.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "TrashListModel.h"

namespace Kestrova {

using KestrovaCore::unexpected;

TrashListViewModel::TrashListViewModel(Container &container, ObjectSelection &selectedCopy, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_selectedCopy(selectedCopy)
    , m_model(new TrashListModel(container.viewContext(), this))
{
    m_lastCount = count();
    connect(m_model, &TrashListModel::resultsChanged, this, [this] {
        if (count() == m_lastCount)
            return;
        m_lastCount = count();
        emit countChanged();
    });
}

int TrashListViewModel::count() const
{
    return m_model->rowCount();
}

void TrashListViewModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

KestrovaCore::Expected<int, QString> TrashListViewModel::deleteFromTrash(
    Container &container, const QList<ObjectID> &copies)
{
    const std::unique_ptr<Context> context = container.newBackgroundContext();
    QList<ObjectID> deleted;
    for (const ObjectID &id : copies) {
        // Only a copy that is still in the trash: one restored meanwhile stays in the collection.
        auto *copy = context->existingObject<BrickSet>(id);
        if (!copy || !copy->isTrashed())
            continue;
        context->deleteObject(copy);
        deleted.append(id);
    }
    if (deleted.isEmpty())
        return 0;
    if (auto saved = context->save(); !saved) {
        qCCritical(Logger::persistence()).noquote()
            << QStringLiteral("Failed to delete %1 copies from the trash: %2 %3")
                   .arg(deleted.size())
                   .arg(saved.error().description(), saved.error().userInfoText());
        return unexpected(saved.error().userText());
    }
    // The automatic merge into the view context is queued; drop the copies there now.
    container.viewContext().mergeDeletedObjects(deleted);
    return int(deleted.size());
}

TrashListViewModel::DeleteResult TrashListViewModel::emptyTrash()
{
    setError(QString());
    m_selectedCopy.clear();
    QList<ObjectID> copies;
    for (int row = 0; row < m_model->rowCount(); ++row)
        copies.append(m_model->objectAt(row)->objectID());
    const auto deleted = deleteFromTrash(m_container, copies);
    if (!deleted) {
        //% "The trash could not be emptied: %1"
        const QString text = qtTrId("trash.emptyFailed").arg(deleted.error());
        setError(text);
        return unexpected(text);
    }
    return *deleted;
}

} // namespace Kestrova
