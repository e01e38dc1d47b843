#include "core/errors.h"
#include "core/utils/group_commit.h"
#include "run_task.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Batches = std::vector<std::vector<int>>;

// Writes batches of numbers into a list, each after a moment so that numbers added meanwhile
// wait for the next write; a batch holding a negative number fails whole.
class NumberLog {
public:
    GroupCommit<int> commit{[this](std::vector<int> changes) { return write(std::move(changes)); }};
    Batches written;

    [[nodiscard]] bool holds(int number) const
    {
        return std::any_of(written.begin(), written.end(), [number](const std::vector<int> &batch) {
            return std::find(batch.begin(), batch.end(), number) != batch.end();
        });
    }

private:
    QCoro::Task<void> write(std::vector<int> changes)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (std::any_of(changes.begin(), changes.end(), [](int change) { return change < 0; })) {
            throw StateError(QStringLiteral("negative"));
        }
        written.push_back(std::move(changes));
    }
};

// Whether the number's write was done when its caller resumed.
QCoro::Task<bool> writtenOnResume(QFuture<void> written, const NumberLog *log, int number)
{
    co_await written;
    co_return log->holds(number);
}

} // namespace

TEST(GroupCommitTest, ChangesAddedDuringAWriteGoTogetherIntoTheNextInTheirOrder)
{
    NumberLog log;
    std::vector<QCoro::Task<bool>> callers;
    for (int number = 1; number <= 4; ++number) {
        callers.push_back(writtenOnResume(log.commit.add(number), &log, number));
    }
    for (QCoro::Task<bool> &caller : callers) {
        EXPECT_TRUE(runTask(std::move(caller)));
    }
    EXPECT_EQ(log.written, (Batches{{1}, {2, 3, 4}}));

    // Once every write is done, the next change starts a write of its own.
    EXPECT_TRUE(runTask(writtenOnResume(log.commit.add(5), &log, 5)));
    EXPECT_EQ(log.written, (Batches{{1}, {2, 3, 4}, {5}}));
}

TEST(GroupCommitTest, AFailedWriteRaisesToItsChangesAloneAndLaterOnesAreStillWritten)
{
    NumberLog log;
    QFuture<void> first = log.commit.add(1);
    QFuture<void> failing = log.commit.add(-2);
    QFuture<void> beside = log.commit.add(3);
    runTask(log.commit.settled());
    QFuture<void> later = log.commit.add(4);

    EXPECT_TRUE(runTask(writtenOnResume(first, &log, 1)));
    EXPECT_THROW(runTask(writtenOnResume(failing, &log, -2)), StateError);
    EXPECT_THROW(runTask(writtenOnResume(beside, &log, 3)), StateError);
    EXPECT_TRUE(runTask(writtenOnResume(later, &log, 4)));
    EXPECT_EQ(log.written, (Batches{{1}, {4}}));
}

TEST(GroupCommitTest, SettledWaitsForEveryWriteSoFarWhetherItFailedOrNot)
{
    NumberLog log;
    runTask(log.commit.settled()); // nothing to wait for

    QFuture<void> first = log.commit.add(1);
    QFuture<void> failing = log.commit.add(-2);
    runTask(log.commit.settled());
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(failing.isFinished());
    EXPECT_EQ(log.written, (Batches{{1}}));
}
