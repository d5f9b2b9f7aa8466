#include "SetDetailViewModel.h"

#include "Foundation/Logging.h"
#include "Models/BrickSet.h"
#include "Models/CachedInstructionURL.h"
#include "Models/CachedPriceGuide.h"
#include "Models/CatalogSet.h"
#include "Services/Collection/CatalogSyncService.h"
#include "Services/Instructions/LegoInstructionsService.h"
#include "Store/Context.h"
#include "ViewModels/ObjectSelection.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

namespace Kestrova {

namespace {

QString saveFailedText(const StoreError &error)
{
    const QString reason = error.userInfoValue(QStringLiteral("reason"));
    //% "Your change could not be saved and is not stored yet: %1"
    return qtTrId("detail.saveFailed")
        .arg(reason.isEmpty() ? error.description() : error.description() + u' ' + reason);
}

// Stores the answer of a booklet look-up for the set and saves; the text of a failed save, else empty.
// Nothing is stored when the set is gone.
std::optional<QString> storeBooklets(
    Context &context, const ObjectID &setID, const QList<LegoInstructionsService::Instruction> &instructions)
{
    auto *set = context.existingObject<CatalogSet>(setID);
    if (!set)
        return std::nullopt;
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
    if (auto saved = context.save(); !saved) {
        qCCritical(Logger::persistence()).noquote()
            << QStringLiteral("Failed to save the booklets of %1: %2 %3")
                   .arg(set->setNumber(), saved.error().description(), saved.error().userInfoText());
        return saveFailedText(saved.error());
    }
    [[maybe_unused]] const auto refreshed = context.refresh(set, true);
    return QString();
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

SetDetailViewModel::SetDetailViewModel(const ObjectID &brickSet, Context &viewContext, CatalogSyncService &sync,
    LegoInstructionsService &instructions, QObject *parent)
    : QObject(parent)
    , m_context(viewContext)
    , m_sync(sync)
    , m_instructions(instructions)
    , m_brickSet(std::make_unique<ObjectSelection>(viewContext))
{
    m_brickSet->setObjectID(brickSet);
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

bool SetDetailViewModel::saveContext(const char *what)
{
    if (auto saved = m_context.save(); !saved) {
        qCCritical(Logger::persistence()).noquote()
            << QStringLiteral("Failed to save %1: %2 %3")
                   .arg(QLatin1String(what), saved.error().description(), saved.error().userInfoText());
        setSaveError(saveFailedText(saved.error()));
        return false;
    }
    setSaveError(QString());
    return true;
}

bool SetDetailViewModel::toggleFavorite()
{
    BrickSet *copy = brickSet();
    if (!copy)
        return false;
    copy->setIsFavorite(!copy->isFavorite());
    return saveContext("the favourite flag");
}

bool SetDetailViewModel::loadInstructionsIfNeeded()
{
    CatalogSet *set = catalogSet();
    if (!set || !set->cachedInstructions().isEmpty() || set->year() < firstInstructionsYear || m_isLoadingInstructions)
        return false;
    setLoadingInstructions(true);
    const ObjectID setID = set->objectID();
    const QString number = set->setNumber();
    Context *context = &m_context;
    const QPointer<SetDetailViewModel> self(this);
    m_instructions.fetchInstructions(number).then(
        context, [context, self, setID, number](const LegoInstructionsService::Result &result) {
            std::optional<QString> saveError;
            if (result.ok()) {
                saveError = storeBooklets(*context, setID, result.instructions);
            } else if (result.error->kind != LegoInstructionsService::Error::Kind::cancelled) {
                // Nothing is stored, so that the set is asked for again later.
                qCWarning(Logger::instructions()).noquote()
                    << QStringLiteral("Booklet look-up of %1 failed: %2").arg(number, result.error->message);
            }
            if (!self)
                return;
            if (saveError && !saveError->isEmpty())
                self->setSaveError(*saveError);
            else if (saveError)
                self->setSaveError(QString());
            if (saveError)
                self->bumpRefreshToken();
            self->setLoadingInstructions(false);
            emit self->instructionsLoaded();
        });
    return true;
}

} // namespace Kestrova
