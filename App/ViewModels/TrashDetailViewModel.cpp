#include "TrashDetailViewModel.h"

#include "Formatters.h"
#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "ObjectSelection.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "TrashListModel.h"
#include "TrashListViewModel.h"

namespace Kestrova {

using KestrovaCore::unexpected;

namespace {

QString copyGoneText()
{
    //% "The set is no longer in the trash."
    return qtTrId("trash.detail.copyGone");
}

} // namespace

TrashDetailViewModel::TrashDetailViewModel(Container &container, const ObjectID &copy, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_id(copy)
    , m_copy(std::make_unique<ObjectSelection>(container.viewContext()))
{
    m_copy->setObjectID(copy);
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
    return TrashListModel::trashedDateText(copy());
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

TrashDetailViewModel::ActionResult TrashDetailViewModel::restoreFromTrash()
{
    setError(QString());
    const std::unique_ptr<Context> context = m_container.newBackgroundContext();
    auto *stored = context->existingObject<BrickSet>(m_id);
    if (!stored || !stored->isTrashed()) {
        setError(copyGoneText());
        return unexpected(m_error);
    }
    stored->setIsTrashed(false);
    stored->setTrashedDate(std::nullopt);
    if (auto saved = context->save(); !saved) {
        qCCritical(Logger::persistence()).noquote()
            << QStringLiteral("Failed to restore a copy from the trash: %1 %2")
                   .arg(saved.error().description(), saved.error().userInfoText());
        //% "The set could not be restored: %1"
        setError(qtTrId("trash.restoreFailed").arg(saved.error().userText()));
        return unexpected(m_error);
    }
    // The automatic merge is queued; read the stored copy into the view context now, so the trash list
    // lets it go at once. A failed read leaves that to the merge.
    if (BrickSet *shown = copy())
        (void)m_container.viewContext().refresh(shown, true);
    return {};
}

TrashDetailViewModel::ActionResult TrashDetailViewModel::deletePermanently()
{
    setError(QString());
    const auto deleted = TrashListViewModel::deleteFromTrash(m_container, { m_id });
    if (!deleted) {
        //% "The set could not be deleted: %1"
        setError(qtTrId("trash.deleteFailed").arg(deleted.error()));
        return unexpected(m_error);
    }
    if (*deleted == 0) {
        setError(copyGoneText());
        return unexpected(m_error);
    }
    return {};
}

} // namespace Kestrova
