/*
 * Drives the detail of one catalog set. Two live fetches (copies outside the trash with the set's
 * number, and wishlist entries of that number) and a selection of the copy added here answer
 * isOwned and isWished. The container's pending changes, looked up under keys built from the set
 * number, tell whether an add or a wishlist change still waits. Each action builds a write closure
 * that captures only values, not this, and hands it to submitAction. The outcome callback then
 * comes back on the GUI thread to set the error or emit the result signals. startAdding and
 * createCopy share submitCopy, which inserts the copy and then finds it again in the view context
 * by its UUID.
 */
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

#include <QUuid>

namespace Kestrova {

using KestrovaCore::unexpected;

namespace {

// Shown by finishAdding only when the reason is not empty.
QString addFailedText(const QString &reason)
{
    //% "The set could not be added to the collection: %1"
    return qtTrId("catalog.detail.addFailed").arg(reason);
}

// Used only by toggleWishlist's outcome callback when a save fails.
QString wishlistFailedText(const QString &reason)
{
    //% "The wishlist could not be saved: %1"
    return qtTrId("catalog.detail.wishlistFailed").arg(reason);
}

} // namespace

// The selection starts empty, so until an add finishes here, isOwned rests on the owned fetch
// alone.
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
    // Matches by set number through the catalogSet relationship, so any copy of that number counts
    // as owned, not only one added here.
    owned.setPredicate(key(QStringLiteral("isTrashed")) == false
        && key(QStringLiteral("catalogSet.setNumber")) == m_catalogSet.setNum);
    m_ownedCopies = std::make_unique<FetchedResultsModel>(view, owned);
    FetchRequest wished = WishlistItem::fetchRequest();
    wished.setPredicate(key(QStringLiteral("setNumber")) == m_catalogSet.setNum);
    m_wishlistEntries = std::make_unique<FetchedResultsModel>(view, wished);

    // Either source of ownership emits ownershipChanged. That signal and wishlistChanged both
    // chain to wishlistToggleChanged, because offersWishlistToggle reads isOwned and isWished.
    connect(
        m_ownedCopies.get(), &FetchedResultsModel::resultsChanged, this, &CatalogSetDetailViewModel::ownershipChanged);
    connect(m_addedSet.get(), &ObjectSelection::changed, this, &CatalogSetDetailViewModel::ownershipChanged);
    connect(m_wishlistEntries.get(), &FetchedResultsModel::resultsChanged, this,
        &CatalogSetDetailViewModel::wishlistChanged);
    connect(
        this, &CatalogSetDetailViewModel::ownershipChanged, this, &CatalogSetDetailViewModel::wishlistToggleChanged);
    connect(this, &CatalogSetDetailViewModel::wishlistChanged, this, &CatalogSetDetailViewModel::wishlistToggleChanged);
    // The pending changes signal for every key; pendingChanged keeps only this set's two keys.
    connect(&m_container.pendingChanges(), &PendingChanges::changed, this, &CatalogSetDetailViewModel::pendingChanged);
    // Seeded with the current state so that pendingChanged emits only on a real flip. For example,
    // a detail opened while an add waits starts with m_wasAdding true, and the add ending flips it
    // to false once.
    m_wasAdding = isAdding();
    m_wasWishlistChangeWaiting = isWishlistChangeWaiting();
}

CatalogSetDetailViewModel::~CatalogSetDetailViewModel() = default;

QString CatalogSetDetailViewModel::addKey(const QString &setNumber)
{
    // Built from the set number alone, so two details of the same set compute the same key and see
    // each other's waiting change.
    return PendingChanges::key(QStringLiteral("add"), setNumber);
}

QString CatalogSetDetailViewModel::wishlistKey(const QString &setNumber)
{
    return PendingChanges::key(QStringLiteral("wishlist"), setNumber);
}

bool CatalogSetDetailViewModel::isAdding() const
{
    return m_container.pendingChanges().isPending(addKey(m_catalogSet.setNum));
}

bool CatalogSetDetailViewModel::isWishlistChangeWaiting() const
{
    return m_container.pendingChanges().isPending(wishlistKey(m_catalogSet.setNum));
}

void CatalogSetDetailViewModel::pendingChanged(const QString &key)
{
    // A notification for the key that leaves isAdding unchanged emits nothing. The flag is toggled
    // rather than reread, because it differed from isAdding just before.
    if (key == addKey(m_catalogSet.setNum) && isAdding() != m_wasAdding) {
        m_wasAdding = !m_wasAdding;
        emit isAddingChanged();
    }
    if (key == wishlistKey(m_catalogSet.setNum) && isWishlistChangeWaiting() != m_wasWishlistChangeWaiting) {
        m_wasWishlistChangeWaiting = !m_wasWishlistChangeWaiting;
        // Reported through wishlistChanged, the notify signal of both isWished and
        // isWishlistChangeWaiting, which also refreshes the toggle through the constructor's
        // connection.
        emit wishlistChanged();
    }
}

bool CatalogSetDetailViewModel::isOwned() const
{
    // The selection answers as soon as finishAdding records the new copy, whether or not the owned
    // fetch has picked it up yet.
    return !m_addedSet->isEmpty() || m_ownedCopies->rowCount() > 0;
}

bool CatalogSetDetailViewModel::isWished() const
{
    return m_wishlistEntries->rowCount() > 0;
}

std::optional<ObjectID> CatalogSetDetailViewModel::copyToShow() const
{
    // Prefers the copy added here; otherwise it takes the first row of the owned fetch, whose
    // request sets no sort order.
    if (m_addedSet->objectID())
        return m_addedSet->objectID();
    if (m_ownedCopies->rowCount() > 0)
        return m_ownedCopies->objectAt(0)->objectID();
    return std::nullopt;
}

std::optional<QString> CatalogSetDetailViewModel::themePath() const
{
    // A missing source and a source that returns null both mean no catalog is open.
    const std::shared_ptr<RebrickableCatalog> catalog = m_catalog ? m_catalog() : nullptr;
    if (!catalog)
        return std::nullopt;
    return catalog->resolveThemePath(m_catalogSet.themeID);
}

bool CatalogSetDetailViewModel::loadInstructionsIfNeeded()
{
    // Starts nothing when booklets are already loaded, when a look-up runs, or when the year is
    // before firstInstructionsYear. For example, a set of 2015 never looks up, while one of 2016
    // does.
    if (!m_instructions.isEmpty() || m_isLoadingInstructions || m_catalogSet.year < firstInstructionsYear)
        return false;
    m_isLoadingInstructions = true;
    emit instructionsChanged();
    // The callbacks capture copies of the number and of finish, so the log lines do not read the
    // model's set.
    const QString number = m_catalogSet.setNum;
    const auto finish = [this](const QList<Instruction> &instructions) {
        m_instructions = instructions;
        m_isLoadingInstructions = false;
        emit instructionsChanged();
    };
    handBack(
        m_instructionsService.fetchInstructions(number), this,
        [number, finish](const LegoInstructionsService::Result &result) {
            // A cancelled look-up ends quietly, while any other error is logged. Every outcome
            // that is not ok leaves the list empty through finish.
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

void CatalogSetDetailViewModel::setError(const QString &error)
{
    // The same text emits nothing, so clearing an already empty error at the start of each action
    // is silent.
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

bool CatalogSetDetailViewModel::startAdding()
{
    // One add of the set at a time, also across details of it: the one that waits is the collector's add.
    if (isAdding())
        return false;
    setError(QString());
    // The reader is resolved now on the GUI thread. The write captures the shared pointer, which
    // keeps that reader alive until the job off the GUI thread ends.
    const std::shared_ptr<RebrickableCatalog> reader = m_catalog ? m_catalog() : nullptr;
    const QString number = m_catalogSet.setNum;
    // Without a catalog, the failure goes straight to finishAdding with the sync service's text.
    // The call still returns true because addFinished(false) follows.
    if (!reader) {
        const QString reason = CatalogSyncService::describe(
            CatalogSyncService::SyncError { CatalogSyncService::SyncError::Code::catalogUnavailable, number });
        qCWarning(Logger::persistence(), "Adding set %s failed: %s", qUtf8Printable(number), qUtf8Printable(reason));
        finishAdding(unexpected(reason));
        return true;
    }
    // The set's facts, its parts inventory and its copy in one save, kept until stored (another program's lock)
    // as one collector's action, also when this model goes away meanwhile: the job needs nothing of it.
    submitCopy(
        m_container, addKey(number), m_catalogSet.name,
        [reader, number, catalogHost = m_sync.catalogHost()](
            Context &context) -> KestrovaCore::Expected<CatalogSet *, QString> {
            // Runs in the write's own context off the GUI thread; a writeSet error becomes user
            // text through describe.
            auto set = CatalogSyncService::writeSet(context, *reader, number, catalogHost);
            if (!set)
                return unexpected(CatalogSyncService::describe(set.error()));
            return *set;
        },
        this, [this](const AddResult &created) { finishAdding(created); });
    return true;
}

void CatalogSetDetailViewModel::createCopy(Container &container, const ObjectID &catalogSetID, OutcomeReceiver receiver,
    std::function<void(const AddResult &)> done)
{
    // The set is looked up in the view context only to name the action, and a set not found there
    // gives an empty name. The write looks it up again in its own context and fails with
    // syncedSetGone when it is missing there.
    const auto *catalogSet = container.viewContext().existingObject<CatalogSet>(catalogSetID);
    const QString name = catalogSet ? catalogSet->name().value_or(catalogSet->setNumber()) : QString();
    submitCopy(
        container, QString(), name,
        [catalogSetID](Context &context) -> KestrovaCore::Expected<CatalogSet *, QString> {
            if (auto *catalogSet = context.existingObject<CatalogSet>(catalogSetID))
                return catalogSet;
            //% "The set is no longer in the collection store."
            return unexpected(qtTrId("catalog.detail.syncedSetGone"));
        },
        receiver, std::move(done));
}

void CatalogSetDetailViewModel::submitCopy(Container &container, const QString &changeKey, const QString &setName,
    FindSet findSet, OutcomeReceiver receiver, std::function<void(const AddResult &)> done)
{
    // Made before the write so that the outcome callback can find the inserted copy in the view
    // context by it.
    const QUuid uuid = QUuid::createUuid();
    // Dated when the collector added it, also when a busy store stores it later.
    auto write = [findSet = std::move(findSet), uuid, added = QDateTime::currentDateTimeUtc()](
                     Context &context) -> KestrovaCore::Expected<void, QString> {
        auto catalogSet = findSet(context);
        if (!catalogSet)
            return unexpected(catalogSet.error());
        // The copy is inserted in the same context as whatever findSet wrote, so both go into the
        // one save of this action.
        auto *copy = context.insert<BrickSet>();
        copy->setId(uuid);
        copy->setDateAdded(added);
        copy->setCatalogSet(*catalogSet);
        copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::unknown);
        return {};
    };
    // A raw pointer, which stays valid only because the container outlives every add, as the
    // header requires.
    Context *viewContext = &container.viewContext();
    //% "Adding %1 to the collection"
    container.pendingChanges().submitAction(changeKey.isEmpty() ? addKey(uuid.toString()) : changeKey,
        QStringLiteral("a new copy"), qtTrId("catalog.detail.addAction").arg(setName), std::move(write), receiver,
        [viewContext, uuid, done = std::move(done)](const KestrovaCore::Expected<void, QString> &stored) {
            // Without a done callback the copy is still stored; only the look-up is skipped.
            if (!done)
                return;
            if (!stored) {
                done(unexpected(stored.error()));
                return;
            }
            // The new copy by its UUID, as the view context has it after the merge.
            FetchRequest request = BrickSet::fetchRequest();
            request.setPredicate(key(QStringLiteral("id")) == uuid);
            // The UUID is new, so at most one copy can match.
            request.setFetchLimit(1);
            const auto found = viewContext->fetch(request);
            if (!found || found->isEmpty()) {
                // An empty result reuses the syncedSetGone text, while a failed fetch passes on
                // the store's user text.
                done(unexpected(found ? qtTrId("catalog.detail.syncedSetGone") : found.error().userText()));
                return;
            }
            done(found->first()->objectID());
        });
}

void CatalogSetDetailViewModel::finishAdding(const AddResult &result)
{
    // An empty reason sets no error but still emits addFinished(false).
    if (!result) {
        if (!result.error().isEmpty())
            setError(addFailedText(result.error()));
        emit addFinished(false);
        return;
    }
    // Recording the ID emits ObjectSelection::changed and so ownershipChanged. This makes isOwned
    // true at once and makes copyToShow return this copy.
    m_addedSet->setObjectID(*result);
    emit addFinished(true);
}

bool CatalogSetDetailViewModel::toggleWishlist()
{
    // The change made before is not stored yet (the view shows it waiting): the wishlist still shows what was
    // stored before it, and a second change would rest on that.
    const QString changeKey = wishlistKey(m_catalogSet.setNum);
    // The same key that isWishlistChangeWaiting checks, so a change waiting from another detail or
    // from the wishlist blocks this one too.
    if (m_container.pendingChanges().isPending(changeKey))
        return false;
    setError(QString());
    // One entry only: further entries of the same number stay.
    const std::optional<ObjectID> entryID = m_wishlistEntries->rowCount() > 0
        ? std::optional<ObjectID>(m_wishlistEntries->objectAt(0)->objectID())
        : std::nullopt;
    std::optional<QString> themeName;
    // The theme name is looked up only for an add, and on the GUI thread, so the write carries
    // only values. With no catalog or an unknown theme, the name stays unset.
    if (!entryID)
        if (const std::shared_ptr<RebrickableCatalog> catalog = m_catalog ? m_catalog() : nullptr)
            if (const auto theme = catalog->lookupTheme(m_catalogSet.themeID))
                themeName = theme->name;
    auto write = [entryID, set = m_catalogSet, themeName, added = QDateTime::currentDateTimeUtc()](
                     Context &context) -> KestrovaCore::Expected<void, QString> {
        if (entryID) {
            // An entry already gone in the write's context counts as removed, not as a failure.
            if (ManagedObject *entry = context.existingObject(*entryID))
                context.deleteObject(entry);
            return {};
        }
        auto *item = context.insert<WishlistItem>();
        item->setSetNumber(set.setNum);
        item->setSetName(set.name);
        // Year and part count are narrowed to qint16 and qint32 for the entry's setters.
        item->setYear(qint16(set.year));
        item->setPieceCount(qint32(set.numParts));
        item->setImageURL(set.imgURL);
        item->setDateAdded(added);
        if (themeName)
            item->setThemeName(*themeName);
        return {};
    };
    // The direction is fixed at submit time, so the callback reports what was submitted.
    const WishlistChange change = entryID ? WishlistChange::removed : WishlistChange::added;
    const QString description = change == WishlistChange::removed
        ? WishlistModel::removeActionText(m_catalogSet.name)
        //% "Adding %1 to the wishlist"
        : qtTrId("catalog.detail.wishlistAddAction").arg(m_catalogSet.name);
    m_container.pendingChanges().submitAction(changeKey,
        QStringLiteral("the wishlist change of %1").arg(m_catalogSet.setNum), description, std::move(write), this,
        [this, change](const KestrovaCore::Expected<void, QString> &stored) {
            // A failure emits neither wishlistToggled nor dismissRequested.
            if (!stored) {
                setError(wishlistFailedText(stored.error()));
                return;
            }
            emit wishlistToggled(change);
            // Only a stored removal closes the detail; an add keeps it open.
            if (change == WishlistChange::removed)
                emit dismissRequested();
        });
    return true;
}

} // namespace Kestrova
