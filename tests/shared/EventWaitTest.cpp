#include "shared/EventWait.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Outcome = TEventWait::Outcome;

// Far longer than any wait that is finished should take, so that a finish the wait misses
// shows as a wait that runs into it.
constexpr auto generousLimit = 10s;
constexpr auto missedFinish = 5000;

// A way to finish the wait that the test then runs; what it starts lives as long as the case.
struct FinishCase {
    const char* name;
    std::function<void(TEventWait& wait, std::vector<std::function<void()>>& cleanup)> arrange;
};

class EventWaitFinishes : public testing::TestWithParam<FinishCase> {};

TEST_P(EventWaitFinishes, AndTheWaitReturnsAtOnce)
{
    TEventWait wait;
    std::vector<std::function<void()>> cleanup;
    GetParam().arrange(wait, cleanup);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wait.wait(generousLimit), Outcome::Finished);
    EXPECT_LT(clock.elapsed(), missedFinish);
    for (const auto& step : cleanup) {
        step();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EventWaitFinishes,
    testing::Values(FinishCase{"FromASignal",
                               [](TEventWait& wait, auto&) {
                                   auto* timer = new QTimer(&wait);
                                   timer->setSingleShot(true);
                                   QObject::connect(timer, &QTimer::timeout, &wait,
                                                    &TEventWait::finish);
                                   timer->start(30ms);
                               }},
                    FinishCase{"FromALambda",
                               [](TEventWait& wait, auto&) {
                                   QTimer::singleShot(30ms, &wait, [&wait] { wait.finish(); });
                               }},
                    FinishCase{"FromAnotherThread",
                               [](TEventWait& wait, auto& cleanup) {
                                   auto other = std::make_shared<std::thread>([&wait] {
                                       std::this_thread::sleep_for(30ms);
                                       wait.finish();
                                   });
                                   cleanup.push_back([other] { other->join(); });
                               }},
                    FinishCase{"FromTheEndOfAThread",
                               [](TEventWait& wait, auto& cleanup) {
                                   std::shared_ptr<QThread> thread(
                                       QThread::create([] { std::this_thread::sleep_for(30ms); }));
                                   QObject::connect(thread.get(), &QThread::finished, &wait,
                                                    &TEventWait::finish);
                                   thread->start();
                                   cleanup.push_back([thread] { thread->wait(); });
                               }},
                    FinishCase{"BeforeTheWait",
                               [](TEventWait& wait, auto&) {
                                   wait.finish();
                               }},
                    FinishCase{"FromAnotherThreadBeforeTheWait",
                               [](TEventWait& wait, auto&) {
                                   std::thread([&wait] { wait.finish(); }).join();
                               }}),
    [](const testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.name); });

TEST(EventWait, AFinishRacingTheStartOfTheWaitIsNeverLost)
{
    // The other thread finishes a little after the wait is called, a moment later each round,
    // so that finishes land while the wait is still setting out as well as once it waits.
    for (int round = 0; round < 300; ++round) {
        TEventWait wait;
        std::atomic_bool ready{false};
        std::atomic_bool calling{false};
        std::thread other([&wait, &ready, &calling, round] {
            ready = true;
            while (!calling.load()) {
            }
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::microseconds(round % 60);
            while (std::chrono::steady_clock::now() < until) {
            }
            wait.finish();
        });
        while (!ready.load()) {
        }
        QElapsedTimer clock;
        clock.start();
        calling = true;
        const Outcome outcome = wait.wait(generousLimit);
        other.join();
        ASSERT_EQ(outcome, Outcome::Finished) << "round " << round;
        ASSERT_LT(clock.elapsed(), missedFinish) << "round " << round;
    }
}

TEST(EventWait, WithoutAFinishItTimesOutAfterTheLimitWhileTimersGoOn)
{
    TEventWait wait;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wait.wait(300ms), Outcome::TimedOut);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), missedFinish);
    // About 30 ticks: the loop served the timer all along, not only at the end.
    EXPECT_GE(ticks, 10);
}

TEST(EventWait, AFinishedWaitStaysFinishedAndALimitAlreadyPastTimesOutAtOnce)
{
    QElapsedTimer clock;
    clock.start();
    TEventWait finished;
    finished.finish();
    EXPECT_EQ(finished.wait(generousLimit), Outcome::Finished);
    EXPECT_EQ(finished.wait(generousLimit), Outcome::Finished);
    EXPECT_EQ(finished.wait(0ms), Outcome::Finished);
    TEventWait unfinished;
    EXPECT_EQ(unfinished.wait(0ms), Outcome::TimedOut);
    EXPECT_LT(clock.elapsed(), missedFinish);
}

TEST(EventWait, AFinishDuringANestedWaitEndsOnlyItsOwnWaitOnceTheNestedOneIsOver)
{
    TEventWait outer;
    TEventWait inner;
    Outcome innerOutcome = Outcome::Finished;
    qint64 innerTook = 0;
    QTimer::singleShot(10ms, &outer, [&] {
        // Served by the inner wait's loop.
        QTimer::singleShot(20ms, &outer, [&outer] { outer.finish(); });
        QElapsedTimer innerClock;
        innerClock.start();
        innerOutcome = inner.wait(200ms);
        innerTook = innerClock.elapsed();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(outer.wait(generousLimit), Outcome::Finished);
    EXPECT_EQ(innerOutcome, Outcome::TimedOut);
    EXPECT_GE(innerTook, 200);
    EXPECT_LT(clock.elapsed(), missedFinish);
}

TEST(EventWait, AWaitOnAWorkerThreadRunsThatThreadsLoopAndEndsOnAFinishFromHere)
{
    std::atomic<TEventWait*> waiting{nullptr};
    std::atomic<int> workerTicks{0};
    Outcome outcome = Outcome::TimedOut;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        TEventWait wait;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&workerTicks] { ++workerTicks; });
        ticker.start(5ms);
        waiting = &wait;
        outcome = wait.wait(generousLimit);
        waiting = nullptr;
    }));
    worker->start();
    QElapsedTimer clock;
    clock.start();
    while (workerTicks.load() < 5 && clock.elapsed() < missedFinish) {
        QThread::msleep(5);
    }
    ASSERT_GE(workerTicks.load(), 5) << "the worker's timers did not run while it waited";
    waiting.load()->finish();
    ASSERT_TRUE(worker->wait(QDeadlineTimer(generousLimit)));
    // Reading what the worker stored last also orders all it wrote before the checks, in a way
    // ThreadSanitizer sees (it cannot see the ordering QThread::wait gives in a stock Qt).
    EXPECT_EQ(waiting.load(), nullptr);
    EXPECT_EQ(outcome, Outcome::Finished);
    EXPECT_LT(clock.elapsed(), missedFinish);
}

} // namespace
