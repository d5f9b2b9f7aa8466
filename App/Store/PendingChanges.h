#pragma once

#include "OutcomeReceiver.h"
#include "StoreError.h"

#include <KestrovaCore/Expected.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <any>
#include <functional>
#include <list>
#include <optional>

namespace Kestrova {

class Container;
class Context;

// Every change a collector makes to the collection is stored through here, off the GUI thread: a change
// is a write job that runs in a new background context on the container's pool, one job at a time in the
// order they were made; the queue saves that context and hands the outcome back to the GUI thread (the
// `done` callback and the signals below), where the view models take it. The view context learns of a
// stored change by its automatic merge, which always comes before the outcome is handed back.
//
// A change is named by a key (one per thing changed: "favorite <copy URI>", "counts <copy URI>"). A change
// kept until stored (Retry::untilStored) whose save fails stays pending: its key keeps its last failure
// text and its payload (the values the views show meanwhile, marked "Unsaved changes"), and every pending
// change is tried again every retryIntervalMs while any is pending, until the store takes it. A change
// made under the key of a pending one replaces it (its write holds every value the views show). A change
// made once without the collector (Retry::never: an automatic write) reports its failure and is gone.
//
// A collector's action made once (submitAction(): an added copy, a move to the trash, a restore, a permanent
// delete, a wishlist change) has a key of its own: no later change replaces it. A save of it that fails
// because the store is busy (another program's lock), or because a read failed during its job, or after the
// view that made it has gone (its receiver, or none was given), keeps it pending and tried again like an
// edit, until stored or refused; any other failure while its view lives is its outcome, which that view
// shows. Its `done` runs once, with the final outcome (its view shows it as still under way meanwhile). A
// pending action is not tied to its view, which may have moved on: failedActions() lists every action
// waiting for its retry, with the collector's words for it and the reason, for the windows to show with a
// way to try again (storeAll()).
//
// A job waits for the store's lock briefly (the store's short busy wait), and only the first job of a run:
// once one found the store busy, the next ones are tried without waiting until one gets through or the next
// retry begins, so that one change's wait never holds the others back.
//
// A change that cannot be written as the collector entered it (a price with more digits than the store
// holds) is held: hold() keeps its payload and its reason under its key, it is counted and shown unsaved
// like any pending change but never tried, until release() (the collector corrected it, and the corrected
// change is submitted) or a quit that drops it.
//
// storeAll() tries every pending change now; settled() follows once each was tried. pendingCount() is what
// the quit prompt counts; heldCount() is how many of those no retry can store; failureCauses() why the others
// failed.
//
// GUI thread only (the container's GUI thread); the write jobs run on the pool and must touch nothing but
// the context they are given and the values they captured.
class PendingChanges : public QObject
{
    Q_OBJECT

public:
    enum class Retry { untilStored, never };
    // The job's writes into the given context; an error is a refusal that no retry mends (the object is
    // gone): the change is dropped with that text. The queue saves the context after a job that succeeded.
    // A job during which a read of the store failed (a fetch, a count, an object or values it used:
    // Context::takeReadFailure) saves nothing and counts as a failed save, whatever it returned: what it wrote,
    // or refused as gone, may rest on values that read as empty or on a fetch that found nothing for that
    // reason. Such a change is kept and tried again (a collector's action too, as under a busy store), never
    // dropped as refused. A job that throws ends as a failed save with the exception as its reason, and the
    // queue goes on with the next change.
    using Write = std::function<KestrovaCore::Expected<void, QString>(Context &)>;
    // The outcome on the GUI thread: empty when stored, else the text for the collector.
    using Done = std::function<void(const KestrovaCore::Expected<void, QString> &)>;

    static constexpr int retryIntervalMs = 2000;

    explicit PendingChanges(Container &container, QObject *parent = nullptr);
    ~PendingChanges() override;

    // Queues a change. `label` names it in the log; `payload` is kept while the change is pending; `done`
    // runs on the GUI thread after each attempt (after a failure of a change kept pending, again after its
    // later success), with no receiver given, or while the receiver given lives (never once it is gone, also
    // when it was gone before this call: OutcomeReceiver).
    void submit(const QString &key, const QString &label, Write write, Retry retry = Retry::untilStored,
        std::any payload = {}, OutcomeReceiver receiver = {}, Done done = {});
    // Queues a collector's action made once. `description` is the action in the collector's words ("Moving
    // Millennium Falcon to the trash"); `done` runs once, with the final outcome (stored, refused, or a failure
    // it is not kept for), under the same rule for `receiver` as submit(); a receiver gone before this call is
    // a view that has moved on. `payload` is kept while the action is pending.
    void submitAction(const QString &key, const QString &label, const QString &description, Write write,
        OutcomeReceiver receiver, Done done, std::any payload = {});

    // Holds a change that cannot be written as entered, with the reason for the collector and what the views
    // show meanwhile; replaces a change held under the key before.
    void hold(const QString &key, const QString &label, const QString &reason, std::any payload);
    // Forgets a held change (nothing when none is held under the key).
    void release(const QString &key);

    // The key of a change of one object: "<kind> <object URI>".
    static QString key(const QString &kind, const QString &objectURI);

    // A change made under the key waits, runs, failed or is held (a change made once: any under the key).
    bool isPending(const QString &key) const;
    // The payload of a pending change (a change made once: the first under the key); null when none is pending
    // or it holds no T.
    template <typename T> const T *payload(const QString &key) const
    {
        const Entry *entry = findPending(key);
        return entry ? std::any_cast<T>(&entry->payload) : nullptr;
    }
    // The failure text of a pending change's last attempt; empty while none failed.
    QString errorText(const QString &key) const;
    // Changes not stored yet (waiting, running, failed or held).
    int pendingCount() const;
    // Held changes: those no retry can store.
    int heldCount() const;
    // Why the pending changes' last attempts failed: each cause once, in the order of the changes.
    QList<StoreError::Cause> failureCauses() const;

    // A collector's action whose last attempt failed, waiting for its retry.
    struct FailedAction
    {
        QString key;
        QString description;
        QString error;
    };
    // In the order they were made.
    QList<FailedAction> failedActions() const;
    // The failure texts of the other changes kept until stored (edits) whose last attempt failed and that wait
    // for their retry, in the order they were made (held changes are not among them: no retry stores them).
    QStringList failedEditErrors() const;
    // No job runs and none waits for its turn.
    bool isSettled() const;

    // Asks the holders of waiting edits to hand them in (flushRequested), then tries every pending change
    // now, in order; settled() follows.
    void storeAll();

signals:
    // storeAll() began: a waiting edit (one whose delay has not ended) is to be submitted now.
    void flushRequested();
    // A change was queued, stored, failed or dropped: pendingCount(), isPending() or errorText() may differ.
    void changed(const QString &key);
    // Every change was tried and no job runs.
    void settled();

private:
    struct Entry
    {
        QString key;
        QString shownKey; // the key the caller gave
        QString label;
        Write write; // none while held
        Retry retry = Retry::untilStored;
        std::any payload;
        OutcomeReceiver receiver;
        Done done;
        quint64 generation = 0;
        bool due = true;
        QString error;
        std::optional<StoreError::Cause> cause; // of the last failed save
        QString description; // a collector's action: its words for it
    };

    void enqueue(const QString &entryKey, const QString &key, const QString &label, Write write, Retry retry,
        std::any payload, OutcomeReceiver receiver, Done done, const QString &description);
    const Entry *find(const QString &key) const;
    // The first change made under the key the caller gave (a change made once has a key of its own).
    const Entry *findPending(const QString &key) const;
    Entry *find(const QString &key);
    void pump();
    // The end of a job's run: refused (the job's error), or failed (its save, a read, or an exception), or stored.
    // `unread`: the failure was a read's, so that nothing the job decided stands.
    void finish(const QString &key, quint64 generation, const KestrovaCore::Expected<void, QString> &refused,
        const std::optional<StoreError> &failure, bool unread);
    void updateRetryTimer();
    void retryFailed();

    Container &m_container;
    std::list<Entry> m_entries;
    quint64 m_nextGeneration = 1;
    bool m_running = false;
    // The last attempt found the store's lock held by someone else: the next job fails at once if it still is.
    bool m_storeBusy = false;
    QTimer m_retryTimer;
};

} // namespace Kestrova
