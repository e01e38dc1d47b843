// refreshCredits for one and for fifty saved accounts against the web-service stand-in,
// which answers every credits query after a fixed delay. The queries run for all accounts at
// once, so fifty accounts should take well under twice the time of one. The two parts of a
// refresh are measured on their own too: the queries alone, and one write-through of credits
// into an index of fifty accounts (the write-throughs run one after another).

#include "facade/app_services.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "support/web_stand_in.h"

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds answerDelay{50};
const QByteArray summary = R"({"data":{"Packages":[{"CycleRemainCapacity":12.5}]}})";

QCoro::Task<void> openNothing(QUrl)
{
    co_return;
}

void refreshCredits(benchmark::State &state)
{
    const auto accounts = int(state.range(0));
    TempHome home;
    WebStandIn standIn;
    standIn.script(summaryPath, {{200, summary, answerDelay}});

    AppServices::Options web;
    web.baseUrl = standIn.baseUrl();
    web.openBrowser = openNothing;
    AppServices services(home.paths(), web);
    for (int i = 0; i < accounts; ++i) {
        AccountProfile profile;
        profile.uid = QStringLiteral("account-%1").arg(i);
        profile.createdAt = 1;
        runTask(services.store().saveAuthorized(profile, QStringLiteral(R"({"accessToken":"token-%1"})").arg(i)));
    }

    for (auto _ : state) {
        const AccountSwitcherData data = runTask(services.refreshCredits());
        benchmark::DoNotOptimize(data.credits.size());
    }
    if (services.freshCredits().size() != accounts) {
        state.SkipWithError("not every account was refreshed");
    }
    state.counters["requests"] = double(standIn.requests().size());
}

BENCHMARK(refreshCredits)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

QCoro::Task<void> fetchTogether(WorkBuddyCreditsService *service, int accounts)
{
    std::vector<QCoro::Task<WorkBuddyCredits>> fetches;
    for (int i = 0; i < accounts; ++i) {
        fetches.push_back(
            service->fetch(QStringLiteral("token-%1").arg(i), QStringLiteral("account-%1").arg(i), std::nullopt));
    }
    for (QCoro::Task<WorkBuddyCredits> &fetch : fetches) {
        co_await fetch;
    }
}

void queriesOnly(benchmark::State &state)
{
    WebStandIn standIn;
    standIn.script(summaryPath, {{200, summary, answerDelay}});
    WorkBuddyCreditsService service(standIn.baseUrl());
    for (auto _ : state) {
        runTask(fetchTogether(&service, int(state.range(0))));
    }
}

BENCHMARK(queriesOnly)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void oneWriteThrough(benchmark::State &state)
{
    TempHome home;
    AppServices services(home.paths());
    for (int i = 0; i < 50; ++i) {
        AccountProfile profile;
        profile.uid = QStringLiteral("account-%1").arg(i);
        profile.createdAt = 1;
        runTask(services.store().saveAuthorized(profile, QStringLiteral(R"({"accessToken":"token-%1"})").arg(i)));
    }
    double credits = 0;
    for (auto _ : state) {
        runTask(services.store().saveCachedCredits(QStringLiteral("account-7"), credits += 1));
    }
}

BENCHMARK(oneWriteThrough)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
