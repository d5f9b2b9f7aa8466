#pragma once

#include "Store/ObjectID.h"
#include "Store/OutcomeReceiver.h"

#include <KestrovaCore/Decimal.h>
#include <KestrovaCore/Expected.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Kestrova {

class BrickSet;
class Container;
class ObjectSelection;
class TickingClock;
class TrashListViewModel;

// The detail of one copy in the trash, keyed by its object ID: the texts and facts the detail shows, and
// the two actions, restore and delete permanently.
//
// The copy is held by ID (never as an object) and followed in the view context: a change of it or of its
// catalog set repaints (changed()); once the copy is deleted anywhere (here, in another window, a merged
// save or batch delete of another context) exists() is false and the actions do nothing but say so.
// The actions act only on a copy that is still in the trash: after a restore the detail cannot delete
// the copy it put back into the collection.
//
// Each action is handed to the container's pending changes, which store it off the GUI thread; the
// change reaches the view context by its merge before the outcome comes back. A save that fails changes
// nothing in the view context. One that another program's lock holds up stays under way, listed by the
// window's notice of pending actions, and is tried again until stored; the text of any other failure, or of
// a refusal (the copy left the trash meanwhile), is the error property until the next action. An outcome
// that comes back after the detail went is the error of the window's trash list, when one was given.
//
// While a change of the copy waits for the store (a restore or delete of it, made here or in another detail,
// or an emptying of the trash that will delete it), waitingChange() names it and the actions take no other:
// canAct() is false, so that no action is accepted that the waiting change undoes.
//
// The trashed date is told against the window's clock, the one its trash list reads too, and is told
// anew at each of its ticks (trashedDateTextChanged()).
//
// GUI thread only; the container and the clock must outlive the view model.
class TrashDetailViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(bool isInTrash READ isInTrash NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    using ActionResult = KestrovaCore::Expected<void, QString>;

    // `trash`, the window's trash list, tells the outcomes that come back after the detail went.
    TrashDetailViewModel(Container &container, const ObjectID &copy, TickingClock &clock,
        TrashListViewModel *trash = nullptr, QObject *parent = nullptr);
    ~TrashDetailViewModel() override;

    const ObjectID &copyID() const { return m_id; }
    // The copy in the view context; null once it is deleted.
    BrickSet *copy() const;
    bool exists() const { return copy() != nullptr; }
    bool isInTrash() const;

    QString displayName() const;
    QString setNumberText() const;
    std::optional<QString> trashedDateText() const;
    // The catalog set's picture address; none without one.
    std::optional<QString> imageURL() const;
    // The stored condition when it is "new" or "used"; none otherwise.
    std::optional<QString> condition() const;
    std::optional<KestrovaCore::Decimal> pricePaid() const;
    std::optional<QString> priceCurrency() const;

    const QString &error() const { return m_error; }

    // The change of the copy that waits for the store, in the collector's words; none while none waits.
    std::optional<QString> waitingChange() const;
    // The copy is in the trash and no change of it waits.
    bool canAct() const { return isInTrash() && !waitingChange(); }

    // isTrashed false and no trashed date, stored. The window's selection stays. Nothing while a change of
    // the copy waits (waitingChange()).
    void restoreFromTrash();
    // The copy deleted and stored. The window's selection empties itself once the copy is gone. Nothing while
    // a change of the copy waits.
    void deletePermanently();
    // An action was handed in and its outcome has not come back yet.
    bool isActing() const { return m_acting; }

signals:
    void changed();
    // The clock ticked: trashedDateText() may read otherwise.
    void trashedDateTextChanged();
    void errorChanged();
    // The outcome of an action came back (error() tells a failure).
    void actionFinished();

private:
    void setError(const QString &error);
    // Starts an action on a copy still in the trash; false (the error or the waiting change says why) when
    // none can start.
    bool beginAction();
    void finishAction(const ActionResult &outcome, const QString &failureText);
    // Whom an action's outcome is handed to: this detail while it lives, else the window's trash list (the
    // failure told in `droppedText`, whose %1 is the set's name and %2 why).
    std::function<void(const ActionResult &)> outcomeHandler(const QString &failureText, const QString &droppedText);
    OutcomeReceiver outcomeReceiver() const;

    Container &m_container;
    TickingClock &m_clock;
    QPointer<TrashListViewModel> m_trash;
    ObjectID m_id;
    std::unique_ptr<ObjectSelection> m_copy;
    QString m_error;
    bool m_acting = false;
};

} // namespace Kestrova
