#include "TrashDetailViewModel.h"

#include "Formatters.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "ObjectSelection.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/PendingChanges.h"
#include "TickingClock.h"
#include "TrashListModel.h"
#include "TrashListViewModel.h"

namespace Kestrova {

using KestrovaCore::unexpected;

namespace {

QString restoreKey(const ObjectID &copy)
{
    return PendingChanges::key(QStringLiteral("restore"), copy.uriRepresentation().toString());
}

} // namespace

TrashDetailViewModel::TrashDetailViewModel(
    Container &container, const ObjectID &copy, TickingClock &clock, TrashListViewModel *trash, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_clock(clock)
    , m_trash(trash)
    , m_id(copy)
    , m_copy(std::make_unique<ObjectSelection>(container.viewContext()))
{
    m_copy->setObjectID(copy);
    connect(&m_clock, &TickingClock::ticked, this, &TrashDetailViewModel::trashedDateTextChanged);
    connect(m_copy.get(), &ObjectSelection::changed, this, &TrashDetailViewModel::changed);
    connect(&container.viewContext(), &Context::objectsDidChange, this, [this](const ObjectChanges &changes) {
        const BrickSet *shown = this->copy();
        if (!shown)
            return;
        const CatalogSet *set = shown->catalogSet();
        const auto touches
            = [&](const QList<ObjectID> &ids) { return ids.contains(m_id) || (set && ids.contains(set->objectID())); };
        if (changes.invalidated || touches(changes.updated) || touches(changes.deleted))
            emit changed();
    });
    connect(&container.pendingChanges(), &PendingChanges::changed, this, [this](const QString &key) {
        if (key == restoreKey(m_id) || key == TrashListViewModel::deleteKey({ m_id })
            || key == TrashListViewModel::emptyingKey())
            emit changed();
    });
}

TrashDetailViewModel::~TrashDetailViewModel() = default;

BrickSet *TrashDetailViewModel::copy() const
{
    return m_copy->object<BrickSet>();
}

bool TrashDetailViewModel::isInTrash() const
{
    const BrickSet *shown = copy();
    return shown && shown->isTrashed();
}

QString TrashDetailViewModel::displayName() const
{
    return Formatters::copyDisplayName(copy());
}

QString TrashDetailViewModel::setNumberText() const
{
    return TrashListModel::setNumberText(copy());
}

std::optional<QString> TrashDetailViewModel::trashedDateText() const
{
    return TrashListModel::trashedDateText(copy(), m_clock.now());
}

std::optional<QString> TrashDetailViewModel::imageURL() const
{
    const BrickSet *shown = copy();
    const CatalogSet *set = shown ? shown->catalogSet() : nullptr;
    const std::optional<QString> url = set ? set->imageURL() : std::nullopt;
    return url && !url->isEmpty() ? url : std::nullopt;
}

std::optional<QString> TrashDetailViewModel::condition() const
{
    const BrickSet *shown = copy();
    return shown && shown->overallConditionValue() ? shown->overallCondition() : std::nullopt;
}

std::optional<KestrovaCore::Decimal> TrashDetailViewModel::pricePaid() const
{
    const BrickSet *shown = copy();
    return shown ? shown->pricePaid() : std::nullopt;
}

std::optional<QString> TrashDetailViewModel::priceCurrency() const
{
    const BrickSet *shown = copy();
    return shown ? shown->priceCurrency() : std::nullopt;
}

void TrashDetailViewModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

std::optional<QString> TrashDetailViewModel::waitingChange() const
{
    const PendingChanges &changes = m_container.pendingChanges();
    if (changes.isPending(restoreKey(m_id))) {
        //: The trash detail while a restore of its set waits to be stored.
        //% "Restoring from the trash…"
        return qtTrId("trash.detail.restoring");
    }
    if (changes.isPending(TrashListViewModel::deleteKey({ m_id }))) {
        //: The trash detail while a permanent delete of its set waits to be stored.
        //% "Deleting permanently…"
        return qtTrId("trash.detail.deleting");
    }
    const auto *emptied = changes.payload<QList<ObjectID>>(TrashListViewModel::emptyingKey());
    if (emptied && emptied->contains(m_id)) {
        //: The trash detail while an emptying of the trash that deletes its set waits to be stored.
        //% "Emptying the trash…"
        return qtTrId("trash.detail.emptying");
    }
    return std::nullopt;
}

bool TrashDetailViewModel::beginAction()
{
    // The change that waits is the copy's one change: the view shows it meanwhile.
    if (m_acting || waitingChange())
        return false;
    setError(QString());
    if (!isInTrash()) {
        setError(TrashListViewModel::noLongerInTrashText());
        return false;
    }
    m_acting = true;
    return true;
}

void TrashDetailViewModel::finishAction(const ActionResult &outcome, const QString &failureText)
{
    m_acting = false;
    if (!outcome)
        setError(outcome.error() == TrashListViewModel::noLongerInTrashText() ? outcome.error()
                                                                              : failureText.arg(outcome.error()));
    emit actionFinished();
}

std::function<void(const TrashDetailViewModel::ActionResult &)> TrashDetailViewModel::outcomeHandler(
    const QString &failureText, const QString &droppedText)
{
    return [self = QPointer(this), trash = m_trash, failureText, droppedText, name = displayName()](
               const ActionResult &outcome) {
        if (self)
            self->finishAction(outcome, failureText);
        else if (!outcome && trash)
            trash->showFailure(droppedText.arg(name, outcome.error()));
    };
}

OutcomeReceiver TrashDetailViewModel::outcomeReceiver() const
{
    // The window's trash list outlives the detail: an outcome that comes back later is still told.
    if (m_trash)
        return m_trash;
    return this;
}

void TrashDetailViewModel::restoreFromTrash()
{
    if (!beginAction())
        return;
    auto write = [id = m_id](Context &context) -> ActionResult {
        auto *stored = context.existingObject<BrickSet>(id);
        if (!stored || !stored->isTrashed())
            return unexpected(TrashListViewModel::noLongerInTrashText());
        stored->setIsTrashed(false);
        stored->setTrashedDate(std::nullopt);
        return {};
    };
    //% "Restoring %1 from the trash"
    m_container.pendingChanges().submitAction(restoreKey(m_id), QStringLiteral("the restore of a copy from the trash"),
        qtTrId("trash.restoreAction").arg(displayName()), std::move(write), outcomeReceiver(),
        //% "The set could not be restored: %1"
        outcomeHandler(qtTrId("trash.restoreFailed"),
            //: A restore whose outcome came back after its detail went: the set's name, then why.
            //% "%1 could not be restored: %2"
            qtTrId("trash.restoreDropped")));
}

void TrashDetailViewModel::deletePermanently()
{
    if (!beginAction())
        return;
    TrashListViewModel::deleteFromTrash(m_container, { m_id }, outcomeReceiver(),
        //% "The set could not be deleted: %1"
        outcomeHandler(qtTrId("trash.deleteFailed"),
            //: A permanent delete whose outcome came back after its detail went: the set's name, then why.
            //% "%1 could not be deleted: %2"
            qtTrId("trash.deleteDropped")));
}

} // namespace Kestrova
