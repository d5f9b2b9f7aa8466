#include "SetDetailViewModel.h"

#include "Foundation/HandBack.h"
#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/CachedInstructionURL.h"
#include "Models/CachedPriceGuide.h"
#include "Models/CatalogSet.h"
#include "Services/Collection/CatalogSyncService.h"
#include "Services/Instructions/LegoInstructionsService.h"
#include "Store/Container.h"
#include "Store/Context.h"
#include "Store/PendingChanges.h"
#include "ViewModels/ObjectSelection.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

namespace Kestrova {

namespace {

QString saveFailedText(const QString &reason)
{
    //% "Your change could not be saved and is not stored yet: %1"
    return qtTrId("detail.saveFailed").arg(reason);
}

// Writes the answer of a booklet look-up for the set: one row per booklet, or the marker when the service
// found none; nothing when the store holds rows of the set already (another answer for it was stored first:
// two details asked, or a look-up ended before the other's rows were stored). Refused when the set is gone.
// The rows are read here, in the write's own job, as the changes are stored one at a time: what an earlier
// job stored is seen. A read that fails leaves nothing decided (the queue saves nothing then).
KestrovaCore::Expected<void, QString> writeBooklets(
    Context &context, const ObjectID &setID, const QList<LegoInstructionsService::Instruction> &instructions)
{
    auto *set = context.existingObject<CatalogSet>(setID);
    if (!set)
        //% "The set is no longer in the collection store."
        return KestrovaCore::unexpected(qtTrId("catalog.detail.syncedSetGone"));
    if (!set->cachedInstructions().isEmpty())
        return {};
    if (instructions.isEmpty()) {
        auto *marker = context.insert<CachedInstructionURL>();
        marker->setPdfURL(SetDetailViewModel::noInstructionsMarker);
        marker->setLastFetchDate(QDateTime::currentDateTimeUtc());
        marker->setCatalogSet(set);
    }
    for (const LegoInstructionsService::Instruction &instruction : instructions) {
        auto *row = context.insert<CachedInstructionURL>();
        row->setPdfURL(instruction.pdfURL.toString(QUrl::FullyEncoded));
        row->setDescriptionText(instruction.title());
        row->setCoverImageURL(instruction.coverImageURL);
        row->setLastFetchDate(QDateTime::currentDateTimeUtc());
        row->setCatalogSet(set);
    }
    return {};
}

} // namespace

QString SetDetailViewModel::rawValue(DetailTab tab)
{
    switch (tab) {
    case DetailTab::overview:
        return QStringLiteral("Overview");
    case DetailTab::inventory:
        return QStringLiteral("Inventory");
    case DetailTab::parts:
        return QStringLiteral("Parts");
    }
    return QString();
}

SetDetailViewModel::SetDetailViewModel(const ObjectID &brickSet, Container &container, CatalogSyncService &sync,
    LegoInstructionsService &instructions, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_context(container.viewContext())
    , m_sync(sync)
    , m_instructions(instructions)
    , m_brickSet(std::make_unique<ObjectSelection>(container.viewContext()))
{
    connect(&container.pendingChanges(), &PendingChanges::changed, this, &SetDetailViewModel::pendingChanged);
    m_brickSet->setObjectID(brickSet);
    // A favourite left pending by an earlier detail of the copy shows its failure here too.
    const QString pendingError = container.pendingChanges().errorText(favoriteKey());
    m_saveError = pendingError.isEmpty() ? QString() : saveFailedText(pendingError);
    connect(m_brickSet.get(), &ObjectSelection::changed, this, &SetDetailViewModel::brickSetChanged);
    connect(&m_context, &Context::objectsDidChange, this, [this](const ObjectChanges &changes) {
        if (changes.isEmpty())
            return;
        emit brickSetChanged();
        const auto isGuide = [](const ObjectID &id) { return id.entity() == &CachedPriceGuide::entity(); };
        bool guides = changes.invalidated;
        for (const QList<ObjectID> *ids : { &changes.inserted, &changes.updated, &changes.deleted })
            guides = guides || std::any_of(ids->begin(), ids->end(), isGuide);
        if (guides)
            emit priceGuidesChanged();
    });
}

SetDetailViewModel::~SetDetailViewModel() = default;

BrickSet *SetDetailViewModel::brickSet() const
{
    return m_brickSet->object<BrickSet>();
}

const std::optional<ObjectID> &SetDetailViewModel::brickSetID() const
{
    return m_brickSet->objectID();
}

CatalogSet *SetDetailViewModel::catalogSet() const
{
    BrickSet *copy = brickSet();
    return copy ? copy->catalogSet() : nullptr;
}

void SetDetailViewModel::setSelectedTab(DetailTab tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    emit selectedTabChanged();
}

void SetDetailViewModel::bumpRefreshToken()
{
    ++m_refreshToken;
    emit refreshTokenChanged();
}

void SetDetailViewModel::setSyncing(bool syncing)
{
    if (syncing == m_isSyncing)
        return;
    m_isSyncing = syncing;
    emit isSyncingChanged();
}

void SetDetailViewModel::setSyncError(const std::optional<QString> &error)
{
    if (error == m_syncError)
        return;
    m_syncError = error;
    emit syncErrorChanged();
}

void SetDetailViewModel::setLoadingInstructions(bool loading)
{
    if (loading == m_isLoadingInstructions)
        return;
    m_isLoadingInstructions = loading;
    emit isLoadingInstructionsChanged();
}

void SetDetailViewModel::setFoundBooklets(QList<LegoInstructionsService::Instruction> booklets)
{
    std::stable_sort(booklets.begin(), booklets.end(), [](const auto &a, const auto &b) {
        return CatalogSet::instructionsOrderKey(a.title()) < CatalogSet::instructionsOrderKey(b.title());
    });
    m_foundBooklets = std::move(booklets);
    emit foundBookletsChanged();
}

void SetDetailViewModel::setSaveError(const QString &error)
{
    if (error == m_saveError)
        return;
    m_saveError = error;
    emit saveErrorChanged();
}

void SetDetailViewModel::sync()
{
    if (m_isSyncing)
        return;
    CatalogSet *set = catalogSet();
    if (!set)
        return;
    setSyncing(true);
    setSyncError(std::nullopt);
    if (m_priceError) {
        m_priceError.reset();
        emit syncErrorChanged();
    }
    const QString number = set->setNumber();
    m_sync.syncSet(number, this, [this](const CatalogSyncService::SetResult &synced) {
        if (!synced) {
            const QString reason = CatalogSyncService::describe(synced.error());
            qCWarning(Logger::sync()).noquote() << QStringLiteral("Sync of the detail's set failed: %1").arg(reason);
            setSyncError(reason);
            setSyncing(false);
            emit syncFinished(false);
            return;
        }
        const ObjectID setID = *synced;
        // The number is read again: the sync may have normalised it.
        CatalogSet *current = catalogSet();
        const QString number = current ? current->setNumber() : QString();
        m_sync.syncPrices(number, setID, this,
            [this, setID](const CatalogSyncService::PriceError &priceError) { finishSync(setID, priceError); });
    });
}

void SetDetailViewModel::finishSync(
    const std::optional<ObjectID> &catalogSetID, const std::optional<QString> &priceError)
{
    if (priceError != m_priceError) {
        m_priceError = priceError;
        emit syncErrorChanged();
    }
    if (CatalogSet *set = catalogSet()) [[maybe_unused]]
        const auto refreshed = m_context.refresh(set, true);
    if (catalogSetID) {
        auto *synced = m_context.existingObject<CatalogSet>(*catalogSetID);
        BrickSet *copy = brickSet();
        if (synced && copy && copy->catalogSet() != synced)
            copy->setCatalogSet(synced);
    }
    bumpRefreshToken();
    setSyncing(false);
    emit syncFinished(true);
}

QString SetDetailViewModel::favoriteKey() const
{
    const std::optional<ObjectID> &id = brickSetID();
    return id ? PendingChanges::key(QStringLiteral("favorite"), id->uriRepresentation().toString()) : QString();
}

bool SetDetailViewModel::isFavorite() const
{
    if (const bool *pending = m_container.pendingChanges().payload<bool>(favoriteKey()))
        return *pending;
    const BrickSet *copy = brickSet();
    return copy && copy->isFavorite();
}

bool SetDetailViewModel::hasUnsavedFavorite() const
{
    return m_container.pendingChanges().isPending(favoriteKey());
}

void SetDetailViewModel::pendingChanged(const QString &key)
{
    if (key != favoriteKey())
        return;
    const QString error = m_container.pendingChanges().errorText(key);
    setSaveError(error.isEmpty() ? QString() : saveFailedText(error));
    emit brickSetChanged();
}

void SetDetailViewModel::toggleFavorite()
{
    const std::optional<ObjectID> id = brickSetID();
    if (!id || !brickSet())
        return;
    const bool favorite = !isFavorite();
    auto write = [copyID = *id, favorite](Context &context) -> KestrovaCore::Expected<void, QString> {
        auto *copy = context.existingObject<BrickSet>(copyID);
        if (!copy)
            //% "The copy is no longer in the collection."
            return KestrovaCore::unexpected(qtTrId("detail.inventory.copyGone"));
        copy->setIsFavorite(favorite);
        return {};
    };
    m_container.pendingChanges().submit(favoriteKey(), QStringLiteral("the favourite flag"), std::move(write),
        PendingChanges::Retry::untilStored, favorite);
}

bool SetDetailViewModel::loadInstructionsIfNeeded()
{
    CatalogSet *set = catalogSet();
    if (!set || !set->cachedInstructions().isEmpty() || set->year() < firstInstructionsYear || m_isLoadingInstructions)
        return false;
    setLoadingInstructions(true);
    const ObjectID setID = set->objectID();
    const QString number = set->setNumber();
    Container *container = &m_container;
    const QPointer<SetDetailViewModel> self(this);
    // The look-up's end while this model lives (it may have gone meanwhile: another copy or set was selected).
    const auto finishLoading = [self] {
        if (!self)
            return;
        self->setLoadingInstructions(false);
        emit self->instructionsLoaded();
    };
    // The continuation belongs to the pending changes, which outlive this model: an answer that comes
    // after the model went away still stores its rows.
    handBack(
        m_instructions.fetchInstructions(number), &container->pendingChanges(),
        [container, self, setID, number, finishLoading](const LegoInstructionsService::Result &result) {
            if (!result.ok()) {
                if (result.error->kind != LegoInstructionsService::Error::Kind::cancelled)
                    // Nothing is stored, so that the set is asked for again later.
                    qCWarning(Logger::instructions()).noquote()
                        << QStringLiteral("Booklet look-up of %1 failed: %2").arg(number, result.error->message);
                finishLoading();
                return;
            }
            if (self)
                self->setFoundBooklets(result.instructions);
            auto write = [setID, instructions = result.instructions](
                             Context &context) { return writeBooklets(context, setID, instructions); };
            // The collector did not ask for this write: a failed save is dropped with the queue's log line,
            // never told as the collector's change, and stores nothing, so that a later showing asks again.
            // The model is the receiver as a QPointer: one gone already never gets the outcome.
            container->pendingChanges().submit(PendingChanges::key(QStringLiteral("booklets"), number),
                QStringLiteral("the booklets of %1").arg(number), std::move(write), PendingChanges::Retry::never, {},
                self, [self, finishLoading](const KestrovaCore::Expected<void, QString> &stored) {
                    if (stored && self)
                        self->bumpRefreshToken();
                    finishLoading();
                });
        },
        [number, finishLoading](const QString &reason) {
            qCCritical(Logger::instructions()).noquote()
                << QStringLiteral("Booklet look-up of %1 failed: %2").arg(number, reason);
            finishLoading();
        });
    return true;
}

} // namespace Kestrova
