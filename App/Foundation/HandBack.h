#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <type_traits>
#include <utility>

namespace Kestrova {

// The one way an outcome made off the GUI thread comes back to the object that asked for it:
// handBack(future, receiver, take) runs `take` on the receiver's thread, from its event loop, once the future
// has finished, with the future's result (nothing for QFuture<void>).
// - Never inside the call, even when the future had already finished (QFuture::then(context, …) runs at once
//   then): the caller's state set after the call ("loading") is in place when the outcome comes.
// - After everything the job posted to the receiver's thread before it finished: the view context's merge of
//   a background save is posted before its job ends, so `take` reads the stored values there.
// - Not at all when the receiver is destroyed first, nor for a cancelled future (it holds no outcome).
// Call it on the receiver's thread.
template <typename T, typename Take> void handBack(const QFuture<T> &future, QObject *receiver, Take &&take)
{
    // The watcher belongs to the receiver and dies with it. It learns of the finish by an event posted to its
    // thread, also for a future that had finished before it watched.
    auto *watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, watcher, [watcher, take = std::forward<Take>(take)]() mutable {
            watcher->deleteLater();
            const QFuture<T> done = watcher->future();
            if (done.isCanceled())
                return;
            if constexpr (std::is_void_v<T>)
                take();
            else
                take(done.result());
        });
    watcher->setFuture(future);
}

} // namespace Kestrova
