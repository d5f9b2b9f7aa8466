#pragma once

#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

namespace Kestrova {

// The words for an exception that ended a job, for the log and the failure it becomes: the text of a
// std::exception (also of one that QtConcurrent wrapped), else that it was of another kind.
inline QString describeException(const std::exception_ptr &exception)
{
    if (!exception)
        return QStringLiteral("no exception");
    try {
        std::rethrow_exception(exception);
    } catch (const QUnhandledException &wrapped) {
        return wrapped.exception() ? describeException(wrapped.exception())
                                   : QStringLiteral("an exception that is not a std::exception");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an exception that is not a std::exception");
    }
}

// The exception a finished future ended with; none for one that holds its outcome or was cancelled.
template <typename T> std::exception_ptr futureException(const QFuture<T> &future)
{
    // Qt marks a future that ended with an exception as cancelled too; waiting on a finished future rethrows
    // its exception and returns at once otherwise.
    if (!future.isCanceled())
        return nullptr;
    try {
        QFuture<T>(future).waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The one way an outcome made off the GUI thread comes back to the object that asked for it:
// handBack(future, receiver, take, failed) runs `take` on the receiver's thread, from its event loop, once the
// future has finished, with the future's result (nothing for QFuture<void>).
// - Never inside the call, even when the future had already finished (QFuture::then(context, …) runs at once
//   then): the caller's state set after the call ("loading") is in place when the outcome comes.
// - After everything the job posted to the receiver's thread before it finished: the view context's merge of
//   a background save is posted before its job ends, so `take` reads the stored values there.
// - A job that ended with an exception has no outcome: `failed` runs instead, with the exception in words
//   (describeException). That is the job's failure, never a cancel: the caller says what it means to it.
// - Neither runs when the receiver is destroyed first, nor when it was gone before the call (a null
//   receiver, say a QPointer whose object went), nor for a cancelled future (it holds no outcome).
// Call it on the receiver's thread.
template <typename T, typename Take, typename Failed>
void handBack(const QFuture<T> &future, QObject *receiver, Take &&take, Failed &&failed)
{
    if (!receiver)
        return;
    // The watcher belongs to the receiver and dies with it. It learns of the finish by an event posted to its
    // thread, also for a future that had finished before it watched.
    auto *watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, take = std::forward<Take>(take), failed = std::forward<Failed>(failed)]() mutable {
            watcher->deleteLater();
            const QFuture<T> done = watcher->future();
            if (done.isCanceled()) {
                if (const std::exception_ptr exception = futureException(done))
                    failed(describeException(exception));
                return;
            }
            if constexpr (std::is_void_v<T>)
                take();
            else
                take(done.result());
        });
    watcher->setFuture(future);
}

} // namespace Kestrova
