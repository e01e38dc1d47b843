#include "core/utils/off_thread.h"
#include "run_task.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Notes the thread that frees it.
struct FreedOn {
    explicit FreedOn(std::atomic<QThread *> &thread) : freedOn(thread) {}
    FreedOn(const FreedOn &) = delete;
    FreedOn &operator=(const FreedOn &) = delete;
    ~FreedOn() { freedOn = QThread::currentThread(); }

    std::atomic<QThread *> &freedOn;
};

} // namespace

TEST(OffThreadTest, WhatTheGuiThreadLetsGoOfIsFreedOnAPoolThread)
{
    std::atomic<QThread *> freedOn = nullptr;
    std::shared_ptr<FreedOn> last = makeSharedFreedOffThread<FreedOn>(freedOn);
    last.reset();
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_NE(freedOn.load(), nullptr);
    EXPECT_NE(freedOn.load(), QThread::currentThread());
}

TEST(OffThreadTest, WhatAWorkerLetsGoOfIsFreedThereAtOnce)
{
    std::atomic<QThread *> freedOn = nullptr;
    QCoro::Task<QThread *> releasing = runOffThread([last = makeSharedFreedOffThread<FreedOn>(freedOn)]() mutable {
        last.reset();
        return QThread::currentThread();
    });
    QThread *const worker = runTask(std::move(releasing));
    EXPECT_EQ(freedOn.load(), worker);
    EXPECT_NE(worker, QThread::currentThread());
}
