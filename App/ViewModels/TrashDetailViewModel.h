#pragma once

#include "Store/ObjectID.h"

#include <KestrovaCore/Decimal.h>
#include <KestrovaCore/Expected.h>

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Kestrova {

class BrickSet;
class Container;
class ObjectSelection;
class TickingClock;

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
// change reaches the view context by its merge before the outcome comes back, and while one runs the
// actions do nothing more. A save that fails changes nothing in the view context. One that another program's
// lock holds up stays under way, listed by the window's notice of pending actions, and is tried again until
// stored; the text of any other failure, or of a refusal (the copy left the trash meanwhile), is the error
// property until the next action.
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

    TrashDetailViewModel(Container &container, const ObjectID &copy, TickingClock &clock, QObject *parent = nullptr);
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

    // isTrashed false and no trashed date, stored. The window's selection stays.
    void restoreFromTrash();
    // The copy deleted and stored. The window's selection empties itself once the copy is gone.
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
    // Starts an action on a copy still in the trash; false (the error says why) when none can start.
    bool beginAction();
    void finishAction(const ActionResult &outcome, const QString &failureText);

    Container &m_container;
    TickingClock &m_clock;
    ObjectID m_id;
    std::unique_ptr<ObjectSelection> m_copy;
    QString m_error;
    bool m_acting = false;
};

} // namespace Kestrova
