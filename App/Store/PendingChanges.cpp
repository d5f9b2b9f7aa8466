#include "PendingChanges.h"

#include "Container.h"
#include "Context.h"
#include "Foundation/HandBack.h"
#include "Foundation/Logging.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace Kestrova {

using KestrovaCore::Expected;
using KestrovaCore::unexpected;

namespace {

// What a job's run ends with, filled on the pool thread and read on the GUI thread after it ended.
struct Attempt
{
    Expected<void, QString> refused;
    std::optional<StoreError> failure;
    bool unread = false; // the failure was a read's
};

} // namespace

PendingChanges::PendingChanges(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(retryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &PendingChanges::retryFailed);
}

PendingChanges::~PendingChanges() = default;

QString PendingChanges::key(const QString &kind, const QString &objectURI)
{
    return kind + u' ' + objectURI;
}

void PendingChanges::submit(const QString &key, const QString &label, Write write, Retry retry, std::any payload,
    OutcomeReceiver receiver, Done done)
{
    // A change made once never replaces another: its key is its own.
    const QString entryKey = retry == Retry::never ? key + u'#' + QString::number(m_nextGeneration) : key;
    enqueue(entryKey, key, label, std::move(write), retry, std::move(payload), receiver, std::move(done), {});
}

void PendingChanges::submitAction(const QString &key, const QString &label, const QString &description, Write write,
    OutcomeReceiver receiver, Done done, std::any payload)
{
    enqueue(key + u'#' + QString::number(m_nextGeneration), key, label, std::move(write), Retry::untilStored,
        std::move(payload), receiver, std::move(done), description);
}

void PendingChanges::enqueue(const QString &entryKey, const QString &key, const QString &label, Write write,
    Retry retry, std::any payload, OutcomeReceiver receiver, Done done, const QString &description)
{
    const quint64 generation = m_nextGeneration++;
    Entry *entry = find(entryKey);
    if (!entry)
        entry = &m_entries.emplace_back();
    entry->key = entryKey;
    entry->shownKey = key;
    entry->label = label;
    entry->write = std::move(write);
    entry->retry = retry;
    entry->payload = std::move(payload);
    entry->receiver = receiver;
    entry->done = std::move(done);
    entry->generation = generation;
    entry->due = true;
    entry->description = description;
    emit changed(key);
    pump();
}

void PendingChanges::hold(const QString &key, const QString &label, const QString &reason, std::any payload)
{
    Entry *entry = find(key);
    if (entry && entry->write) {
        // Never in place of a change that can still be stored.
        qCWarning(Logger::persistence()).noquote() << QStringLiteral("Not held, a change is pending: %1").arg(key);
        return;
    }
    if (!entry)
        entry = &m_entries.emplace_back();
    *entry = Entry {};
    entry->key = key;
    entry->shownKey = key;
    entry->label = label;
    entry->payload = std::move(payload);
    entry->generation = m_nextGeneration++;
    entry->due = false;
    entry->error = reason;
    qCWarning(Logger::persistence()).noquote() << QStringLiteral("Held %1: %2").arg(label, reason);
    emit changed(key);
}

void PendingChanges::release(const QString &key)
{
    const auto it = std::find_if(
        m_entries.begin(), m_entries.end(), [&key](const Entry &entry) { return entry.key == key && !entry.write; });
    if (it == m_entries.end())
        return;
    m_entries.erase(it);
    emit changed(key);
}

const PendingChanges::Entry *PendingChanges::find(const QString &key) const
{
    for (const Entry &entry : m_entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

PendingChanges::Entry *PendingChanges::find(const QString &key)
{
    for (Entry &entry : m_entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

const PendingChanges::Entry *PendingChanges::findPending(const QString &key) const
{
    for (const Entry &entry : m_entries)
        if (entry.key == key || entry.shownKey == key)
            return &entry;
    return nullptr;
}

bool PendingChanges::isPending(const QString &key) const
{
    return findPending(key) != nullptr;
}

QString PendingChanges::errorText(const QString &key) const
{
    const Entry *entry = find(key);
    return entry ? entry->error : QString();
}

int PendingChanges::pendingCount() const
{
    return int(m_entries.size());
}

int PendingChanges::heldCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry &entry) { return !entry.write; }));
}

QList<StoreError::Cause> PendingChanges::failureCauses() const
{
    QList<StoreError::Cause> causes;
    for (const Entry &entry : m_entries)
        if (entry.write && entry.cause && !causes.contains(*entry.cause))
            causes.append(*entry.cause);
    return causes;
}

QList<PendingChanges::FailedAction> PendingChanges::failedActions() const
{
    QList<FailedAction> actions;
    for (const Entry &entry : m_entries)
        if (!entry.description.isEmpty() && !entry.error.isEmpty())
            actions.append({ entry.shownKey, entry.description, entry.error });
    return actions;
}

QStringList PendingChanges::failedEditErrors() const
{
    QStringList errors;
    for (const Entry &entry : m_entries)
        if (entry.description.isEmpty() && entry.write && entry.retry == Retry::untilStored && !entry.error.isEmpty())
            errors.append(entry.error);
    return errors;
}

bool PendingChanges::isSettled() const
{
    if (m_running)
        return false;
    for (const Entry &entry : m_entries)
        if (entry.due)
            return false;
    return true;
}

void PendingChanges::storeAll()
{
    emit flushRequested();
    retryFailed();
}

void PendingChanges::retryFailed()
{
    // A new run: its first job waits for the lock again.
    m_storeBusy = false;
    bool any = false;
    for (Entry &entry : m_entries) {
        entry.due = bool(entry.write);
        any = any || entry.due;
    }
    if (!any && !m_running) {
        // Nothing to store: the answer still comes from the event loop, as after a real attempt.
        QMetaObject::invokeMethod(this, &PendingChanges::settled, Qt::QueuedConnection);
        return;
    }
    pump();
}

void PendingChanges::pump()
{
    if (m_running)
        return;
    Entry *next = nullptr;
    for (Entry &entry : m_entries)
        if (entry.due) {
            next = &entry;
            break;
        }
    updateRetryTimer();
    if (!next) {
        emit settled();
        return;
    }
    next->due = false;
    m_running = true;
    auto attempt = std::make_shared<Attempt>();
    // A job that throws leaves its context unsaved; the exception comes back as the job's failure.
    const QFuture<void> job
        = m_container.performBackgroundTask([write = next->write, attempt, busy = m_storeBusy](Context &context) {
              if (busy)
                  context.setBusyTimeoutMs(0);
              const auto written = write(context);
              // A value the job read may have come out empty, or a fetch found nothing, because the read
              // failed: nothing it wrote (nor a refusal it based on that) stands; the change is tried again as
              // a failed save is.
              if (auto unread = context.takeReadFailure()) {
                  attempt->failure = *unread;
                  attempt->unread = true;
                  return;
              }
              if (!written) {
                  attempt->refused = written;
                  return;
              }
              if (!context.hasChanges())
                  return;
              if (auto saved = context.save(); !saved)
                  attempt->failure = saved.error();
          });
    // After the view context's merge of the save: whoever takes the outcome reads the stored values there.
    handBack(
        job, this,
        [this, key = next->key, generation = next->generation, attempt] {
            finish(key, generation, attempt->refused, attempt->failure, attempt->unread);
        },
        [this, key = next->key, generation = next->generation](
            const QString &reason) { finish(key, generation, {}, StoreError::thrown(reason), false); });
}

void PendingChanges::finish(const QString &key, quint64 generation, const Expected<void, QString> &refused,
    const std::optional<StoreError> &failure, bool unread)
{
    m_running = false;
    m_storeBusy = failure && failure->cause() == StoreError::Cause::busy;
    auto it = m_entries.begin();
    while (it != m_entries.end() && it->key != key)
        ++it;
    // A change made under the key while this one ran replaces it: the newer one holds every value and runs next.
    if (it != m_entries.end() && it->generation == generation) {
        Expected<void, QString> outcome;
        if (!refused) {
            qCWarning(Logger::persistence()).noquote()
                << QStringLiteral("Dropped %1: %2").arg(it->label, refused.error());
            outcome = refused;
        } else if (failure) {
            qCCritical(Logger::persistence()).noquote()
                << QStringLiteral("Failed to save %1: %2 %3")
                       .arg(it->label, failure->description(), failure->userInfoText());
            outcome = unexpected(failure->userText());
        }
        const bool receiverGone = it->receiver.isGone();
        const bool action = !it->description.isEmpty();
        // An action is kept while the store is busy (another program's lock ends by itself), when a read failed
        // (its job could not tell what to write) and once no view waits for it (nothing the collector asked
        // for is dropped out of sight); any other failure its view still shows is its outcome.
        const bool keep = !outcome && refused && it->retry == Retry::untilStored
            && (!action || failure->cause() == StoreError::Cause::busy || unread || receiverGone
                || !it->receiver.isGiven());
        const bool final = !keep || !action;
        const Done done = receiverGone || !final ? Done() : it->done;
        const QString shownKey = it->shownKey;
        if (keep) {
            it->error = outcome.error();
            it->cause = failure->cause();
        } else {
            m_entries.erase(it);
        }
        if (done)
            done(outcome);
        emit changed(shownKey);
    }
    pump();
}

void PendingChanges::updateRetryTimer()
{
    bool waiting = false;
    for (const Entry &entry : m_entries)
        waiting = waiting || (entry.write && !entry.due);
    if (waiting && !m_retryTimer.isActive())
        m_retryTimer.start();
    else if (!waiting)
        m_retryTimer.stop();
}

} // namespace Kestrova
