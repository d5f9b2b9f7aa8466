#pragma once

#include "Services/Instructions/LegoInstructionsService.h"
#include "Store/ObjectID.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Kestrova {

class BrickSet;
class CatalogSet;
class CatalogSyncService;
class Container;
class Context;
class ObjectSelection;

// The state and the actions of the detail screen of one owned copy: the tab shown, the on-request sync of
// the copy's catalog set (the catalog row and parts, then its market prices), the favourite flag, and the
// set's building-instruction booklets, looked up once and kept as CachedInstructionURL rows.
//
// The copy is held by object ID: brickSet() is null once the copy is deleted. The favourite flag and the
// booklet rows are stored through the container's pending changes, off the GUI thread. A favourite whose
// save fails stays pending (isFavorite() shows it, hasUnsavedFavorite() marks it) and is retried until the
// store takes it; its failure text is saveError() until then. The booklet rows are not the collector's
// change: a failed save of them is dropped with a log line (the set is asked for again later) and never
// becomes saveError(). What a look-up found is foundBooklets() meanwhile, so that the detail shows the booklets
// while their rows wait for the store (another program holds its lock) or were dropped.
//
// refreshToken rises by 1 after every successful sync and after booklet rows were stored; the views
// rebuild what they derive from the catalog set (prices, booklets) on it.
//
// GUI thread only. The context and both services must outlive the model; a booklet look-up that answers
// after the model went away still stores its rows (its hand-back belongs to the pending changes).
class SetDetailViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Kestrova::SetDetailViewModel::DetailTab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY
            selectedTabChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(QString syncError READ syncErrorText NOTIFY syncErrorChanged)
    Q_PROPERTY(qint64 refreshToken READ refreshToken NOTIFY refreshTokenChanged)
    Q_PROPERTY(bool isLoadingInstructions READ isLoadingInstructions NOTIFY isLoadingInstructionsChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    Q_PROPERTY(QString priceError READ priceErrorText NOTIFY syncErrorChanged)

public:
    enum class DetailTab { overview, inventory, parts };
    Q_ENUM(DetailTab)
    // "Overview", "Inventory", "Parts".
    static QString rawValue(DetailTab tab);

    // The first year whose sets are looked up for booklets.
    static constexpr int firstInstructionsYear = 2016;
    // The pdfURL of the row that records a look-up that found no booklet.
    static inline const QString noInstructionsMarker = QStringLiteral("none");

    SetDetailViewModel(const ObjectID &brickSet, Container &container, CatalogSyncService &sync,
        LegoInstructionsService &instructions, QObject *parent = nullptr);
    ~SetDetailViewModel() override;

    // The copy shown, or null when it no longer exists.
    BrickSet *brickSet() const;
    const std::optional<ObjectID> &brickSetID() const;
    // The copy's catalog set, or null.
    CatalogSet *catalogSet() const;
    Context &viewContext() const { return m_context; }
    LegoInstructionsService &instructionsService() const { return m_instructions; }

    DetailTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(DetailTab tab);
    bool isSyncing() const { return m_isSyncing; }
    const std::optional<QString> &syncError() const { return m_syncError; }
    QString syncErrorText() const { return m_syncError.value_or(QString()); }
    // Why the prices of the last sync were not fetched (no provider configured, the provider's or the
    // store's error); the sync itself still succeeded. Cleared when a new sync starts.
    const std::optional<QString> &priceError() const { return m_priceError; }
    QString priceErrorText() const { return m_priceError.value_or(QString()); }
    qint64 refreshToken() const { return m_refreshToken; }
    void bumpRefreshToken();
    bool isLoadingInstructions() const { return m_isLoadingInstructions; }
    // The text of the last failed save, empty after a successful one.
    const QString &saveError() const { return m_saveError; }

    // Copies the catalog set from the catalog, then fetches its prices; returns at once while one runs or
    // when the copy has no catalog set. A failure of the first step is syncError(); price failures are the
    // priceError(), and do not make the sync fail. syncFinished() tells the end.
    void sync();

    // The favourite flag shown: the pending one while its save is not stored, else the stored one.
    bool isFavorite() const;
    bool hasUnsavedFavorite() const;
    // Turns the shown favourite flag over and hands it to the pending changes.
    void toggleFavorite();

    // Looks the set's booklets up once: only for a set of firstInstructionsYear or later that has no
    // booklet row at all (the "none" marker included), and not while this model's look-up runs. A look-up
    // of the set that runs already (an earlier detail's, also one that went, or a catalog detail's) is
    // joined, not asked again: the service runs one per set at a time. The answer is stored as one row per
    // booklet, or the marker when the service found none, unless the set has rows by the time the write
    // runs (then it adds nothing). A failed look-up (no answer, an answer outside 2xx, an unreadable
    // answer) stores nothing, so that a later showing asks again. True when a look-up started or was joined.
    bool loadInstructionsIfNeeded();
    // The booklets this model's last look-up found, in the order of CatalogSet::availableInstructions(): what
    // the detail shows while the set has no booklet row (their save has not gone through).
    const QList<LegoInstructionsService::Instruction> &foundBooklets() const { return m_foundBooklets; }

signals:
    void selectedTabChanged();
    void isSyncingChanged();
    void syncErrorChanged();
    void refreshTokenChanged();
    void isLoadingInstructionsChanged();
    void saveErrorChanged();
    // The copy changed in the view context (also by a merged save), or it was deleted.
    void brickSetChanged();
    // Stored price guides changed (a merged price sync, such as the settings' Refresh All Prices): the
    // price guide is drawn again.
    void priceGuidesChanged();
    void syncFinished(bool succeeded);
    void instructionsLoaded();
    void foundBookletsChanged();

private:
    void finishSync(const std::optional<ObjectID> &catalogSetID, const std::optional<QString> &priceError);
    void setSyncing(bool syncing);
    void setSyncError(const std::optional<QString> &error);
    void setLoadingInstructions(bool loading);
    void setFoundBooklets(QList<LegoInstructionsService::Instruction> booklets);
    void setSaveError(const QString &error);
    QString favoriteKey() const;
    void pendingChanged(const QString &key);

    Container &m_container;
    Context &m_context;
    CatalogSyncService &m_sync;
    LegoInstructionsService &m_instructions;
    std::unique_ptr<ObjectSelection> m_brickSet;
    DetailTab m_selectedTab = DetailTab::overview;
    bool m_isSyncing = false;
    std::optional<QString> m_syncError;
    std::optional<QString> m_priceError;
    qint64 m_refreshToken = 0;
    bool m_isLoadingInstructions = false;
    QList<LegoInstructionsService::Instruction> m_foundBooklets;
    QString m_saveError;
};

} // namespace Kestrova
