#pragma once

#include "Services/Catalog/RebrickableCatalog.h"
#include "Services/Instructions/LegoInstructionsService.h"
#include "Store/ObjectID.h"
#include "Store/OutcomeReceiver.h"

#include <KestrovaCore/Expected.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Kestrova {

class CatalogSet;
class CatalogSyncService;
class Container;
class Context;
class FetchedResultsModel;
class ObjectSelection;

// The state and the actions of the detail of one catalog set: whether the collection holds a copy outside
// the trash (or this model added one), whether the set is on the wishlist, an add or a wishlist change not
// stored yet, and the text of the last failed action.
//
// Actions:
// - startAdding(): the set's catalog facts, its latest parts inventory and one new copy (a new UUID, added
//   now, acquisition "unknown") are stored in one save, as one collector's action of the container's pending
//   changes under the key addKey(set number). The add runs to its end even when this model goes away
//   meanwhile (the model hears the outcome only while it lives): what it stores does not depend on the model.
// - toggleWishlist(): adds a wishlist entry for the set, or deletes the first entry of the set number and
//   asks the host to close the detail (dismissRequested) once that is stored.
//
// Every change is made and saved in a context of its own off the GUI thread, never in the view context
// (the container's pending changes, as a collector's action): a save that fails leaves the view context at
// the stored state (the view shows what is stored, nothing unsaved lingers) and is logged under "persistence".
// One that another program's lock holds up is listed by the window's notice of pending actions and tried
// again until stored; the text of any other failure is the error property until the next action. A saved
// change reaches the view context by its automatic merge.
//
// An add and a wishlist change are under way while the pending changes hold them (isAdding(),
// isWishlistChangeWaiting()), not while this model remembers them: a detail of the set made anew (the
// collector selected another set and came back) shows the change that still waits, and takes no second one
// meanwhile.
//
// The set's building-instruction booklets are looked up (loadInstructionsIfNeeded) only for sets of 2016 and
// later, and kept in this model only: nothing is stored. A look-up of the set that runs already (another
// detail's) is joined, not asked again. A look-up that found none, or failed, leaves the list empty, and the
// next showing asks again.
//
// GUI thread only; the container must outlive every add started here, the sync service and the instructions
// service the model.
class CatalogSetDetailViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAdding READ isAdding NOTIFY isAddingChanged)
    Q_PROPERTY(bool isOwned READ isOwned NOTIFY ownershipChanged)
    Q_PROPERTY(bool isWished READ isWished NOTIFY wishlistChanged)
    Q_PROPERTY(bool isWishlistChangeWaiting READ isWishlistChangeWaiting NOTIFY wishlistChanged)
    Q_PROPERTY(bool offersWishlistToggle READ offersWishlistToggle NOTIFY wishlistToggleChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool isLoadingInstructions READ isLoadingInstructions NOTIFY instructionsChanged)

public:
    using CatalogSetResult = RebrickableCatalog::CatalogSetResult;
    // The current catalog reader, or null when no catalog is open.
    using CatalogSource = std::function<std::shared_ptr<RebrickableCatalog>()>;

    enum class WishlistChange { added, removed };
    // What a wishlist toggle stored, or the text of its failure.
    using WishlistResult = KestrovaCore::Expected<WishlistChange, QString>;
    // The new copy, or the text of the failure.
    using AddResult = KestrovaCore::Expected<ObjectID, QString>;

    using Instruction = LegoInstructionsService::Instruction;
    static constexpr int firstInstructionsYear = 2016;

    CatalogSetDetailViewModel(const CatalogSetResult &catalogSet, Container &container, CatalogSyncService &sync,
        LegoInstructionsService &instructions, CatalogSource catalog, QObject *parent = nullptr);
    ~CatalogSetDetailViewModel() override;

    // The keys of the set's add and wishlist change in the container's pending changes (the wishlist's own
    // removal uses the same key, so that one change of a set's wishlist entry waits at a time).
    static QString addKey(const QString &setNumber);
    static QString wishlistKey(const QString &setNumber);

    const CatalogSetResult &catalogSet() const { return m_catalogSet; }
    // An add of the set waits for the store or runs: made here or by an earlier detail of the set.
    bool isAdding() const;
    // A copy outside the trash exists (or this model added one).
    bool isOwned() const;
    bool isWished() const;
    // A wishlist change of the set (made here, in an earlier detail or in the wishlist) is not stored yet;
    // isWished() still tells the stored state, so the change waiting is its opposite.
    bool isWishlistChangeWaiting() const;
    // Whether the detail offers the wishlist toggle: for a set not owned, and for any set on the wishlist, so
    // that an owned set's mark can always be taken off here.
    bool offersWishlistToggle() const { return !isOwned() || isWished(); }
    // The text of the last failed action; empty when the last action succeeded.
    const QString &error() const { return m_error; }

    // The copy "view in collection" opens: the one added here, else the first owned copy outside the trash.
    std::optional<ObjectID> copyToShow() const;
    // The theme path of the set in the catalog, and whether a catalog is open to tell it.
    std::optional<QString> themePath() const;

    const QList<Instruction> &instructions() const { return m_instructions; }
    bool isLoadingInstructions() const { return m_isLoadingInstructions; }
    // Starts a look-up when the list is empty, none runs and the set is of 2016 or later; true when started.
    bool loadInstructionsIfNeeded();
    // The toy maker's instructions page of the set; none when its host setting is not valid.
    std::optional<QString> instructionsPageURL() const;

    // Starts an add; false (nothing started) while one is under way. addFinished tells the outcome.
    bool startAdding();
    // Stores the change off the GUI thread; wishlistToggled() (and dismissRequested() after a removal) or
    // error() follow. False (nothing started) while the set's last wishlist change waits
    // (isWishlistChangeWaiting(), which the view shows).
    bool toggleWishlist();

    // Creates the copy for the catalog set the sync stored and stores it off the GUI thread; `done` gets the
    // new copy's ID (or the failure's text) on the GUI thread while `receiver` lives. Logs a failure.
    static void createCopy(Container &container, const ObjectID &catalogSetID, OutcomeReceiver receiver,
        std::function<void(const AddResult &)> done);

signals:
    void wishlistToggled(Kestrova::CatalogSetDetailViewModel::WishlistChange change);
    void isAddingChanged();
    void ownershipChanged();
    void wishlistChanged();
    void wishlistToggleChanged();
    void errorChanged();
    void instructionsChanged();
    // An add started here ended: the new copy, or the failure (also the error property).
    void addFinished(bool added);
    // The wishlist entry was taken off: the host closes the detail.
    void dismissRequested();

private:
    // Finds the catalog set of a new copy in the write's context, or the reason there is none.
    using FindSet = std::function<KestrovaCore::Expected<CatalogSet *, QString>(Context &)>;
    // Inserts one new copy of the set that findSet gives and stores both as one collector's action under
    // `changeKey` (a key of its own when none is given).
    static void submitCopy(Container &container, const QString &changeKey, const QString &setName, FindSet findSet,
        OutcomeReceiver receiver, std::function<void(const AddResult &)> done);
    void finishAdding(const AddResult &result);
    void pendingChanged(const QString &key);
    void setError(const QString &error);

    CatalogSetResult m_catalogSet;
    Container &m_container;
    CatalogSyncService &m_sync;
    LegoInstructionsService &m_instructionsService;
    CatalogSource m_catalog;
    std::unique_ptr<FetchedResultsModel> m_ownedCopies;
    std::unique_ptr<FetchedResultsModel> m_wishlistEntries;
    std::unique_ptr<ObjectSelection> m_addedSet;
    // The state last told by isAddingChanged and wishlistChanged.
    bool m_wasAdding = false;
    bool m_wasWishlistChangeWaiting = false;
    QString m_error;
    QList<Instruction> m_instructions;
    bool m_isLoadingInstructions = false;
};

} // namespace Kestrova
