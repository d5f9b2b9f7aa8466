// The hand-back of an outcome made on another thread: never inside the call, on the receiver's thread, after
// what the job posted before it finished, and not at all once the receiver is gone.
#include <Foundation/HandBack.h>

#include "Store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace Kestrova;
using KestrovaTest::drainEvents;
using KestrovaTest::waitUntil;

namespace {

// A job on a thread of its own: it posts a call to the receiver first, when there is one (as a background save
// posts the view context's merge), then finishes its future with 7.
void runJob(QPromise<int> &promise, QObject *receiver, QStringList *order)
{
    std::thread thread([&promise, receiver, order] {
        if (receiver)
            QMetaObject::invokeMethod(
                receiver, [order] { order->append(QStringLiteral("merge")); }, Qt::QueuedConnection);
        promise.addResult(7);
        promise.finish();
    });
    thread.join();
}

// The receiver lives on the GUI thread; the future finishes on another thread, before or after the call. The
// outcome comes after the job's posted call, on the GUI thread, or never once the receiver is gone.
TEST(HandBackTest, TheOutcomeComesLaterOnTheReceiversThreadAfterWhatTheJobPosted)
{
    enum class Receiver { lives, goneBeforeTheFinish, goneBeforeTheHandBack };
    const struct
    {
        const char *name;
        bool finishedBeforeTheCall;
        Receiver receiver;
        QStringList order; // what reached the receiver
    } cases[] = {
        { "finished before the call", true, Receiver::lives, { "merge", "outcome 7" } },
        { "finishes after the call", false, Receiver::lives, { "merge", "outcome 7" } },
        { "receiver gone before the finish", false, Receiver::goneBeforeTheFinish, {} },
        { "receiver gone after the finish", true, Receiver::goneBeforeTheHandBack, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto receiver = std::make_unique<QObject>();
        QStringList order;
        QThread *ranOn = nullptr;
        int runs = 0;
        QPromise<int> promise;
        promise.start();
        if (c.finishedBeforeTheCall) {
            runJob(promise, receiver.get(), &order);
            ASSERT_TRUE(promise.future().isFinished());
        }
        handBack(
            promise.future(), receiver.get(),
            [&](int value) {
                ++runs;
                ranOn = QThread::currentThread();
                order.append(QStringLiteral("outcome %1").arg(value));
            },
            [&](const QString &reason) { ADD_FAILURE() << "failed: " << qPrintable(reason); });
        EXPECT_EQ(runs, 0) << "never inside the call";
        if (c.receiver == Receiver::goneBeforeTheFinish)
            receiver.reset();
        if (!c.finishedBeforeTheCall)
            runJob(promise, receiver.get(), &order);
        if (c.receiver == Receiver::goneBeforeTheHandBack)
            receiver.reset();
        if (!receiver) {
            drainEvents();
            EXPECT_EQ(runs, 0);
            EXPECT_EQ(order, c.order);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return runs > 0; }));
        drainEvents();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    }
}

// A job without a result hands back its end alike; a cancelled one has no outcome to hand back.
TEST(HandBackTest, AVoidFutureHandsBackItsEndAndACancelledOneNothing)
{
    QObject receiver;
    const struct
    {
        const char *name;
        bool cancelled;
        int runs;
    } cases[] = {
        { "finished", false, 1 },
        { "cancelled", true, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPromise<void> promise;
        promise.start();
        if (c.cancelled)
            promise.future().cancel();
        promise.finish();
        int runs = 0;
        int failures = 0;
        handBack(
            promise.future(), &receiver, [&] { ++runs; }, [&](const QString &) { ++failures; });
        EXPECT_EQ(runs, 0);
        drainEvents();
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(failures, 0) << "a cancel is no failure";
    }
}

struct NotAStdException
{
};

// A job that ends with an exception has no outcome, but it is no cancel either: the caller hears of its failure,
// with the exception in words, on the receiver's thread (Qt marks such a future cancelled as well). A future
// from QtConcurrent wraps an exception of another kind; one from a promise keeps it as thrown.
TEST(HandBackTest, AJobThatThrowsIsHandedBackAsItsFailureNotDroppedAsACancel)
{
    QThreadPool pool;
    const struct
    {
        const char *name;
        std::function<QFuture<int>()> start;
        QString reason;
    } cases[] = {
        { "a std::exception through QtConcurrent",
            [&pool] { return QtConcurrent::run(&pool, []() -> int { throw std::runtime_error("disk on fire"); }); },
            QStringLiteral("disk on fire") },
        { "another kind through QtConcurrent",
            [&pool] { return QtConcurrent::run(&pool, []() -> int { throw NotAStdException(); }); },
            QStringLiteral("an exception that is not a std::exception") },
        { "another kind through a promise",
            [] {
                QPromise<int> promise;
                promise.start();
                promise.setException(std::make_exception_ptr(NotAStdException()));
                promise.finish();
                return promise.future();
            },
            QStringLiteral("an exception that is not a std::exception") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QObject receiver;
        int runs = 0;
        QStringList reasons;
        QThread *ranOn = nullptr;
        handBack(
            c.start(), &receiver, [&](int) { ++runs; },
            [&](const QString &reason) {
                reasons.append(reason);
                ranOn = QThread::currentThread();
            });
        EXPECT_TRUE(reasons.isEmpty()) << "never inside the call";
        ASSERT_TRUE(waitUntil([&] { return !reasons.isEmpty(); }));
        drainEvents();
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(reasons, QStringList { c.reason });
        EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    }
}

// A receiver that was gone before the call (a QPointer whose object went) takes nothing: neither the outcome nor
// the failure reaches it.
TEST(HandBackTest, AReceiverGoneBeforeTheCallTakesNothing)
{
    auto receiver = std::make_unique<QObject>();
    const QPointer<QObject> gone(receiver.get());
    receiver.reset();
    int calls = 0;
    handBack(
        QtFuture::makeReadyFuture(7), gone, [&](int) { ++calls; }, [&](const QString &) { ++calls; });
    drainEvents();
    EXPECT_EQ(calls, 0);
}

} // namespace
