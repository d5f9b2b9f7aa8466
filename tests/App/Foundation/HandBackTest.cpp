// The hand-back of an outcome made on another thread: never inside the call, on the receiver's thread, after
// what the job posted before it finished, and not at all once the receiver is gone.
#include <Foundation/HandBack.h>

#include "Store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QThread>

#include <memory>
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
        handBack(promise.future(), receiver.get(), [&](int value) {
            ++runs;
            ranOn = QThread::currentThread();
            order.append(QStringLiteral("outcome %1").arg(value));
        });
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
        handBack(promise.future(), &receiver, [&] { ++runs; });
        EXPECT_EQ(runs, 0);
        drainEvents();
        EXPECT_EQ(runs, c.runs);
    }
}

} // namespace
