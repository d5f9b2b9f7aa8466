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

TrashDetailViewModel::TrashDetailViewModel(
    Container &container, const ObjectID &copy, TickingClock &clock, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_clock(clock)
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

bool TrashDetailViewModel::beginAction()
{
    if (m_acting)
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
    m_container.pendingChanges().submitAction(
        PendingChanges::key(QStringLiteral("restore"), m_id.uriRepresentation().toString()),
        //% "Restoring %1 from the trash"
        QStringLiteral("the restore of a copy from the trash"), qtTrId("trash.restoreAction").arg(displayName()),
        std::move(write), this, [this](const ActionResult &restored) {
            //% "The set could not be restored: %1"
            finishAction(restored, qtTrId("trash.restoreFailed"));
        });
}

void TrashDetailViewModel::deletePermanently()
{
    if (!beginAction())
        return;
    TrashListViewModel::deleteFromTrash(m_container, { m_id }, this, [this](const ActionResult &deleted) {
        //% "The set could not be deleted: %1"
        finishAction(deleted, qtTrId("trash.deleteFailed"));
    });
}

} // namespace Kestrova
