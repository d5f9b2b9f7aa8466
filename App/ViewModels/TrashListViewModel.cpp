/*
 * Keeps the trash list's count and error for the window, and builds the deletion action that both
 * the list and the trash detail submit. The constructor builds a TrashListModel over the view
 * context and turns its result changes into countChanged() only when the row count moves.
 * deleteFromTrash() packs a write closure, a key, a plain label and a translated description into
 * one pending-changes action. emptyTrash() collects the IDs of the model's current rows and calls
 * it, then turns the outcome into emptied() or an error.
 */
#include "TrashListViewModel.h"

#include "Formatters.h"
#include "Models/BrickSet.h"
#include "ObjectSelection.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/PendingChanges.h"
#include "TrashListModel.h"

namespace Kestrova {

TrashListViewModel::TrashListViewModel(
    Container &container, ObjectSelection &selectedCopy, TickingClock &clock, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_selectedCopy(selectedCopy)
    , m_model(new TrashListModel(container.viewContext(), clock, this))
{
    // Seeds the last count, so a results change after construction that leaves the count as it is
    // emits nothing.
    m_lastCount = count();
    connect(m_model, &TrashListModel::resultsChanged, this, [this] {
        // Only a change of the row count emits: a results change that keeps 3 rows at 3 emits
        // nothing, while 3 to 2 emits once.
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
    // An equal text emits nothing, so clearing an already empty error at the start of each action
    // costs no signal.
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

QString TrashListViewModel::noLongerInTrashText()
{
    //% "The set is no longer in the trash."
    return qtTrId("trash.detail.copyGone");
}

QString TrashListViewModel::deleteKey(const QList<ObjectID> &copies)
{
    // One copy gets a key made from its own URI; every deletion of two or more copies, whatever
    // their IDs, gets the same key as emptyingKey().
    return copies.size() == 1
        ? PendingChanges::key(QStringLiteral("delete"), copies.first().uriRepresentation().toString())
        : emptyingKey();
}

QString TrashListViewModel::emptyingKey()
{
    return PendingChanges::key(QStringLiteral("delete"), QStringLiteral("all"));
}

void TrashListViewModel::deleteFromTrash(Container &container, const QList<ObjectID> &copies, OutcomeReceiver receiver,
    std::function<void(const DeleteResult &)> done)
{
    // The closure captures the ID list by value and looks each ID up in the context it is given,
    // not among the GUI thread's objects. With 3 IDs of which 1 was restored, the other 2 are
    // deleted and it succeeds; it fails only when no ID still names a trashed copy.
    auto write = [copies](Context &context) -> KestrovaCore::Expected<void, QString> {
        bool any = false;
        for (const ObjectID &id : copies) {
            // Only a copy that is still in the trash: one restored meanwhile stays in the collection.
            auto *copy = context.existingObject<BrickSet>(id);
            if (copy && copy->isTrashed()) {
                context.deleteObject(copy);
                any = true;
            }
        }
        if (!any)
            return KestrovaCore::unexpected(noLongerInTrashText());
        return {};
    };
    // The label is plain and untranslated and carries the count, e.g. "the deletion of 4 copies
    // from the trash"; only the description is translated.
    const QString label = copies.size() == 1
        ? QStringLiteral("the deletion of a copy from the trash")
        : QStringLiteral("the deletion of %1 copies from the trash").arg(copies.size());
    // For a single copy, its display name is read from the view context on the GUI thread at the
    // time of submission.
    const QString description = copies.size() == 1
        //% "Deleting %1 permanently"
        ? qtTrId("trash.deleteAction")
              .arg(Formatters::copyDisplayName(container.viewContext().existingObject<BrickSet>(copies.first())))
        //% "Emptying the trash"
        : qtTrId("trash.emptyAction");
    container.pendingChanges().submitAction(
        deleteKey(copies), label, description, std::move(write), receiver, std::move(done), copies);
}

void TrashListViewModel::emptyTrash()
{
    // The error and the selection are cleared even when the trash turns out to be empty.
    setError(QString());
    m_selectedCopy.clear();
    QList<ObjectID> copies;
    // The IDs come from the model's rows as they stand now; a copy trashed after this point is not
    // part of this emptying.
    for (int row = 0; row < m_model->rowCount(); ++row)
        copies.append(m_model->objectAt(row)->objectID());
    // An empty trash submits nothing and emits neither emptied() nor an error.
    if (copies.isEmpty())
        return;
    deleteFromTrash(m_container, copies, this, [this](const DeleteResult &deleted) {
        // Every copy left the trash meanwhile: nothing was left to delete.
        if (!deleted && deleted.error() != noLongerInTrashText()) {
            //% "The trash could not be emptied: %1"
            setError(qtTrId("trash.emptyFailed").arg(deleted.error()));
            return;
        }
        // Reached both when the deletion was stored and when nothing was left to delete.
        emit emptied();
    });
}

} // namespace Kestrova
