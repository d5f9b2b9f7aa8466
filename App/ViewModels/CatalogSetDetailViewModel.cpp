#include "CatalogSetDetailViewModel.h"

#include "Foundation/HandBack.h"
#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/CatalogSet.h"
#include "Models/WishlistItem.h"
#include "Services/Collection/CatalogSyncService.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/FetchedResultsModel.h"
#include "Store/KeyPath.h"
#include "Store/PendingChanges.h"
#include "ViewModels/ObjectSelection.h"
#include "ViewModels/WishlistModel.h"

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
    const auto finish = [this](const QList<Instruction> &instructions) {
        m_instructions = instructions;
        m_isLoadingInstructions = false;
        emit instructionsChanged();
    };
    handBack(
        m_instructionsService.fetchInstructions(number), this,
        [number, finish](const LegoInstructionsService::Result &result) {
            if (!result.ok() && result.error->kind != LegoInstructionsService::Error::Kind::cancelled)
                qCWarning(Logger::instructions()).noquote()
                    << QStringLiteral("Booklet look-up of %1 failed: %2").arg(number, result.error->message);
            finish(result.ok() ? result.instructions : QList<Instruction>());
        },
        [number, finish](const QString &reason) {
            // A failed look-up, as one the service reports: no booklets.
            qCCritical(Logger::instructions()).noquote()
                << QStringLiteral("Booklet look-up of %1 failed: %2").arg(number, reason);
            finish({});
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
    CatalogSyncService *sync = &m_sync;
    const QPointer<CatalogSetDetailViewModel> self(this);
    const QString number = m_catalogSet.setNum;
    const QString name = m_catalogSet.name;
    m_sync.syncSet(number, &container->viewContext(),
        [container, sync, catalog = m_catalog, self, number, name](const CatalogSyncService::SetResult &synced) {
            const auto finish = [self](const AddResult &created) {
                if (self)
                    self->finishAdding(created);
            };
            if (synced) {
                createCopy(*container, *synced, self, finish);
                return;
            }
            const auto *storeError = std::get_if<StoreError>(&synced.error());
            const std::shared_ptr<RebrickableCatalog> reader = catalog ? catalog() : nullptr;
            if (storeError && reader && (storeError->cause() == StoreError::Cause::busy || !self)) {
                // The store could not take the set (another program's lock, or nobody is left to tell): the set
                // and its copy are kept as one collector's action, tried again until stored; its parts follow
                // once it is.
                qCWarning(Logger::persistence(), "Adding set %s is kept until stored: %s", qUtf8Printable(number),
                    qUtf8Printable(CatalogSyncService::describe(synced.error())));
                // Its `done` brings the parts in, which nobody has to wait for: once the detail has gone, the
                // action has no receiver (rather than a gone one), so that the parts still follow; finish() tells
                // the detail only while it lives.
                const OutcomeReceiver receiver = self ? OutcomeReceiver(self) : OutcomeReceiver();
                submitCopy(
                    *container, name,
                    [reader, number](Context &context) -> KestrovaCore::Expected<CatalogSet *, QString> {
                        auto set = CatalogSyncService::writeSetFacts(context, *reader, number);
                        if (!set)
                            return unexpected(CatalogSyncService::describe(set.error()));
                        return *set;
                    },
                    receiver,
                    [container, sync, number, finish](const AddResult &created) {
                        if (created)
                            sync->syncSet(number, &container->viewContext(), [](const auto &) {});
                        finish(created);
                    });
                return;
            }
            const AddResult result = [&]() -> AddResult {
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

void CatalogSetDetailViewModel::createCopy(Container &container, const ObjectID &catalogSetID, OutcomeReceiver receiver,
    std::function<void(const AddResult &)> done)
{
    const auto *catalogSet = container.viewContext().existingObject<CatalogSet>(catalogSetID);
    const QString name = catalogSet ? catalogSet->name().value_or(catalogSet->setNumber()) : QString();
    submitCopy(
        container, name,
        [catalogSetID](Context &context) -> KestrovaCore::Expected<CatalogSet *, QString> {
            if (auto *catalogSet = context.existingObject<CatalogSet>(catalogSetID))
                return catalogSet;
            //% "The set is no longer in the collection store."
            return unexpected(qtTrId("catalog.detail.syncedSetGone"));
        },
        receiver, std::move(done));
}

void CatalogSetDetailViewModel::submitCopy(Container &container, const QString &setName, FindSet findSet,
    OutcomeReceiver receiver, std::function<void(const AddResult &)> done)
{
    const QUuid uuid = QUuid::createUuid();
    // Dated when the collector added it, also when a busy store stores it later.
    auto write = [findSet = std::move(findSet), uuid, added = QDateTime::currentDateTimeUtc()](
                     Context &context) -> KestrovaCore::Expected<void, QString> {
        auto catalogSet = findSet(context);
        if (!catalogSet)
            return unexpected(catalogSet.error());
        auto *copy = context.insert<BrickSet>();
        copy->setId(uuid);
        copy->setDateAdded(added);
        copy->setCatalogSet(*catalogSet);
        copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::unknown);
        return {};
    };
    Context *viewContext = &container.viewContext();
    //% "Adding %1 to the collection"
    container.pendingChanges().submitAction(PendingChanges::key(QStringLiteral("add"), uuid.toString()),
        QStringLiteral("a new copy"), qtTrId("catalog.detail.addAction").arg(setName), std::move(write), receiver,
        [viewContext, uuid, done = std::move(done)](const KestrovaCore::Expected<void, QString> &stored) {
            if (!done)
                return;
            if (!stored) {
                done(unexpected(stored.error()));
                return;
            }
            // The new copy by its UUID, as the view context has it after the merge.
            FetchRequest request = BrickSet::fetchRequest();
            request.setPredicate(key(QStringLiteral("id")) == uuid);
            request.setFetchLimit(1);
            const auto found = viewContext->fetch(request);
            if (!found || found->isEmpty()) {
                done(unexpected(found ? qtTrId("catalog.detail.syncedSetGone") : found.error().userText()));
                return;
            }
            done(found->first()->objectID());
        });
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

void CatalogSetDetailViewModel::toggleWishlist()
{
    // The change made before is not stored yet: the wishlist still shows what was stored before it.
    const QString changeKey = PendingChanges::key(QStringLiteral("wishlist"), m_catalogSet.setNum);
    if (m_container.pendingChanges().isPending(changeKey))
        return;
    setError(QString());
    // One entry only: further entries of the same number stay.
    const std::optional<ObjectID> entryID = m_wishlistEntries->rowCount() > 0
        ? std::optional<ObjectID>(m_wishlistEntries->objectAt(0)->objectID())
        : std::nullopt;
    std::optional<QString> themeName;
    if (!entryID)
        if (const std::shared_ptr<RebrickableCatalog> catalog = m_catalog ? m_catalog() : nullptr)
            if (const auto theme = catalog->lookupTheme(m_catalogSet.themeID))
                themeName = theme->name;
    auto write = [entryID, set = m_catalogSet, themeName, added = QDateTime::currentDateTimeUtc()](
                     Context &context) -> KestrovaCore::Expected<void, QString> {
        if (entryID) {
            if (ManagedObject *entry = context.existingObject(*entryID))
                context.deleteObject(entry);
            return {};
        }
        auto *item = context.insert<WishlistItem>();
        item->setSetNumber(set.setNum);
        item->setSetName(set.name);
        item->setYear(qint16(set.year));
        item->setPieceCount(qint32(set.numParts));
        item->setImageURL(set.imgURL);
        item->setDateAdded(added);
        if (themeName)
            item->setThemeName(*themeName);
        return {};
    };
    const WishlistChange change = entryID ? WishlistChange::removed : WishlistChange::added;
    const QString description = change == WishlistChange::removed
        ? WishlistModel::removeActionText(m_catalogSet.name)
        //% "Adding %1 to the wishlist"
        : qtTrId("catalog.detail.wishlistAddAction").arg(m_catalogSet.name);
    m_container.pendingChanges().submitAction(changeKey,
        QStringLiteral("the wishlist change of %1").arg(m_catalogSet.setNum), description, std::move(write), this,
        [this, change](const KestrovaCore::Expected<void, QString> &stored) {
            if (!stored) {
                setError(wishlistFailedText(stored.error()));
                return;
            }
            emit wishlistToggled(change);
            if (change == WishlistChange::removed)
                emit dismissRequested();
        });
}

} // namespace Kestrova
