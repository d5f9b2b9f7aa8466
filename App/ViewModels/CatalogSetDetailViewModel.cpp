#include "CatalogSetDetailViewModel.h"

#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/WishlistItem.h"
#include "Services/Collection/CatalogSyncService.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/FetchedResultsModel.h"
#include "Store/KeyPath.h"
#include "ViewModels/ObjectSelection.h"

#include <KestrovaCore/ConditionVocabulary.h>

#include <QPointer>
#include <QUuid>

namespace Kestrova {

using KestrovaCore::unexpected;

namespace {

QString addFailedText(const QString &reason)
{
    //% "The set could not be added to the collection: %1"
    return qtTrId("catalog.detail.addFailed").arg(reason);
}

QString wishlistFailedText(const QString &reason)
{
    //% "The wishlist could not be saved: %1"
    return qtTrId("catalog.detail.wishlistFailed").arg(reason);
}

} // namespace

CatalogSetDetailViewModel::CatalogSetDetailViewModel(const CatalogSetResult &catalogSet, Container &container,
    CatalogSyncService &sync, LegoInstructionsService &instructions, CatalogSource catalog, QObject *parent)
    : QObject(parent)
    , m_catalogSet(catalogSet)
    , m_container(container)
    , m_sync(sync)
    , m_instructionsService(instructions)
    , m_catalog(std::move(catalog))
    , m_addedSet(std::make_unique<ObjectSelection>(container.viewContext()))
{
    Context &view = container.viewContext();
    FetchRequest owned = BrickSet::fetchRequest();
    owned.setPredicate(key(QStringLiteral("isTrashed")) == false
        && key(QStringLiteral("catalogSet.setNumber")) == m_catalogSet.setNum);
    m_ownedCopies = std::make_unique<FetchedResultsModel>(view, owned);
    FetchRequest wished = WishlistItem::fetchRequest();
    wished.setPredicate(key(QStringLiteral("setNumber")) == m_catalogSet.setNum);
    m_wishlistEntries = std::make_unique<FetchedResultsModel>(view, wished);

    connect(
        m_ownedCopies.get(), &FetchedResultsModel::resultsChanged, this, &CatalogSetDetailViewModel::ownershipChanged);
    connect(m_addedSet.get(), &ObjectSelection::changed, this, &CatalogSetDetailViewModel::ownershipChanged);
    connect(m_wishlistEntries.get(), &FetchedResultsModel::resultsChanged, this,
        &CatalogSetDetailViewModel::wishlistChanged);
    connect(
        this, &CatalogSetDetailViewModel::ownershipChanged, this, &CatalogSetDetailViewModel::wishlistToggleChanged);
    connect(this, &CatalogSetDetailViewModel::wishlistChanged, this, &CatalogSetDetailViewModel::wishlistToggleChanged);
}

CatalogSetDetailViewModel::~CatalogSetDetailViewModel() = default;

bool CatalogSetDetailViewModel::isOwned() const
{
    return !m_addedSet->isEmpty() || m_ownedCopies->rowCount() > 0;
}

bool CatalogSetDetailViewModel::isWished() const
{
    return m_wishlistEntries->rowCount() > 0;
}

std::optional<ObjectID> CatalogSetDetailViewModel::copyToShow() const
{
    if (m_addedSet->objectID())
        return m_addedSet->objectID();
    if (m_ownedCopies->rowCount() > 0)
        return m_ownedCopies->objectAt(0)->objectID();
    return std::nullopt;
}

std::optional<QString> CatalogSetDetailViewModel::themePath() const
{
    const std::shared_ptr<RebrickableCatalog> catalog = m_catalog ? m_catalog() : nullptr;
    if (!catalog)
        return std::nullopt;
    return catalog->resolveThemePath(m_catalogSet.themeID);
}

bool CatalogSetDetailViewModel::loadInstructionsIfNeeded()
{
    if (!m_instructions.isEmpty() || m_isLoadingInstructions || m_catalogSet.year < firstInstructionsYear)
        return false;
    m_isLoadingInstructions = true;
    emit instructionsChanged();
    const QString number = m_catalogSet.setNum;
    m_instructionsService.fetchInstructions(number).then(
        this, [this, number](const LegoInstructionsService::Result &result) {
            if (!result.ok() && result.error->kind != LegoInstructionsService::Error::Kind::cancelled)
                qCWarning(Logger::instructions()).noquote()
                    << QStringLiteral("Booklet look-up of %1 failed: %2").arg(number, result.error->message);
            m_instructions = result.ok() ? result.instructions : QList<Instruction>();
            m_isLoadingInstructions = false;
            emit instructionsChanged();
        });
    return true;
}

std::optional<QString> CatalogSetDetailViewModel::instructionsPageURL() const
{
    return m_instructionsService.instructionsPageURL(m_catalogSet.setNum);
}

void CatalogSetDetailViewModel::setAdding(bool adding)
{
    if (adding == m_isAdding)
        return;
    m_isAdding = adding;
    emit isAddingChanged();
}

void CatalogSetDetailViewModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

bool CatalogSetDetailViewModel::startAdding()
{
    if (m_isAdding)
        return false;
    setError(QString());
    setAdding(true);
    // The continuation belongs to the view context, which outlives this model: an add whose detail goes
    // away still creates its copy. The model hears the outcome only while it lives.
    Container *container = &m_container;
    const QPointer<CatalogSetDetailViewModel> self(this);
    const QString number = m_catalogSet.setNum;
    m_sync.syncSet(
        number, &container->viewContext(), [container, self, number](const CatalogSyncService::SetResult &synced) {
            const AddResult result = [&]() -> AddResult {
                if (synced)
                    return createCopy(*container, *synced);
                const auto *error = std::get_if<CatalogSyncService::SyncError>(&synced.error());
                const bool cancelled = error && error->code == CatalogSyncService::SyncError::Code::cancelled;
                const QString reason = CatalogSyncService::describe(synced.error());
                qCWarning(
                    Logger::persistence(), "Adding set %s failed: %s", qUtf8Printable(number), qUtf8Printable(reason));
                return unexpected(cancelled ? QString() : reason);
            }();
            if (self)
                self->finishAdding(result);
        });
    return true;
}

CatalogSetDetailViewModel::AddResult CatalogSetDetailViewModel::createCopy(
    Container &container, const ObjectID &catalogSetID)
{
    const std::unique_ptr<Context> context = container.newBackgroundContext();
    auto *catalogSet = context->existingObject<CatalogSet>(catalogSetID);
    if (!catalogSet) {
        qCWarning(Logger::persistence(), "The synced catalog set is gone; no copy added");
        //% "The set is no longer in the collection store."
        return unexpected(qtTrId("catalog.detail.syncedSetGone"));
    }
    auto *copy = context->insert<BrickSet>();
    copy->setId(QUuid::createUuid());
    copy->setDateAdded(QDateTime::currentDateTimeUtc());
    copy->setCatalogSet(catalogSet);
    copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::unknown);
    if (auto saved = context->save(); !saved) {
        qCCritical(Logger::persistence()).noquote()
            << QStringLiteral("Failed to save the new copy of %1: %2 %3")
                   .arg(catalogSet->setNumber(), saved.error().description(), saved.error().userInfoText());
        return unexpected(saved.error().userText());
    }
    return copy->objectID();
}

void CatalogSetDetailViewModel::finishAdding(const AddResult &result)
{
    setAdding(false);
    if (!result) {
        if (!result.error().isEmpty())
            setError(addFailedText(result.error()));
        emit addFinished(false);
        return;
    }
    m_addedSet->setObjectID(*result);
    emit addFinished(true);
}

CatalogSetDetailViewModel::WishlistResult CatalogSetDetailViewModel::toggleWishlist()
{
    setError(QString());
    const std::unique_ptr<Context> context = m_container.newBackgroundContext();
    WishlistChange change = WishlistChange::added;
    if (m_wishlistEntries->rowCount() > 0) {
        // One entry only: further entries of the same number stay.
        change = WishlistChange::removed;
        if (ManagedObject *entry = context->existingObject(m_wishlistEntries->objectAt(0)->objectID()))
            context->deleteObject(entry);
    } else {
        auto *item = context->insert<WishlistItem>();
        item->setSetNumber(m_catalogSet.setNum);
        item->setSetName(m_catalogSet.name);
        item->setYear(qint16(m_catalogSet.year));
        item->setPieceCount(qint32(m_catalogSet.numParts));
        item->setImageURL(m_catalogSet.imgURL);
        item->setDateAdded(QDateTime::currentDateTimeUtc());
        if (const std::shared_ptr<RebrickableCatalog> catalog = m_catalog ? m_catalog() : nullptr)
            if (const auto theme = catalog->lookupTheme(m_catalogSet.themeID))
                item->setThemeName(theme->name);
    }
    if (auto saved = context->save(); !saved) {
        qCCritical(Logger::persistence()).noquote()
            << QStringLiteral("Failed to save the wishlist change of %1: %2 %3")
                   .arg(m_catalogSet.setNum, saved.error().description(), saved.error().userInfoText());
        const QString text = wishlistFailedText(saved.error().userText());
        setError(text);
        return unexpected(text);
    }
    if (change == WishlistChange::removed)
        emit dismissRequested();
    return change;
}

} // namespace Kestrova
