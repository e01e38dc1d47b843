// Usage statistics over a large WorkBuddy tree: a cold build (empty caches, files in the
// page cache) and a warm build with nothing changed. The tree is generated once per run.
#include "usage_tree.h"

#include "core/utils/clock.h"
#include "data/workbuddy/workbuddy_paths.h"
#include "services/usage/usage_json.h"
#include "services/usage/workbuddy_usage_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <simdjson.h>
#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using UsageTree::uid;

// Pairs the counts from UsageTree::Size with the temporary directory that holds the tree. The
// directory is removed when the Tree is destroyed unless auto-removal was turned off.
struct Tree : UsageTree::Size {
    QTemporaryDir dir;
    QString root;
};

std::unique_ptr<Tree> generate()
{
    auto tree = std::make_unique<Tree>();
    // TAVROLIN_BENCH_KEEP=1 leaves the tree behind for a look with other tools.
    if (qEnvironmentVariableIsSet("TAVROLIN_BENCH_KEEP")) {
        tree->dir.setAutoRemove(false);
        std::fprintf(stderr, "tree kept in %s\n", qPrintable(tree->dir.path()));
    }
    tree->root = tree->dir.path() + QStringLiteral("/.workbuddy");
    // Only the Size base part is assigned, so `dir` and `root` keep what was set above.
    static_cast<UsageTree::Size &>(*tree) = UsageTree::write(WorkBuddyPaths(tree->root));
    return tree;
}

// TAVROLIN_BENCH_TREE=<dir> reuses a tree kept by an earlier run instead of generating one.
std::unique_ptr<Tree> reuse(const QString &dir)
{
    // Recounts the sizes from the files on disk. `dir` stays an unused temporary directory, and
    // `root` points into the kept tree.
    auto tree = std::make_unique<Tree>();
    tree->root = dir + QStringLiteral("/.workbuddy");
    const WorkBuddyPaths paths(tree->root);
    QDirIterator logs(paths.projectsDir(), {QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile file(logs.next());
        file.open(QIODevice::ReadOnly);
        const QByteArray content = file.readAll();
        tree->sessionLogBytes += content.size();
        // The line count is the number of newline characters, so a last line without one is not
        // counted.
        tree->lines += content.count('\n');
        ++tree->logsWritten;
    }
    // Audit logs are counted by size only and without recursion, unlike the session logs above.
    QDirIterator audits(paths.auditLogsDir(), {QStringLiteral("*.jsonl")}, QDir::Files);
    while (audits.hasNext()) {
        tree->auditBytes += QFileInfo(audits.next()).size();
    }
    return tree;
}

// Built once, on the first call, and shared by every benchmark. Because main calls it before any
// benchmark runs, generating the tree is never timed.
Tree &tree()
{
    static const std::unique_ptr<Tree> generated = qEnvironmentVariableIsSet("TAVROLIN_BENCH_TREE")
                                                       ? reuse(qEnvironmentVariable("TAVROLIN_BENCH_TREE"))
                                                       : generate();
    return *generated;
}

// Blocks until the service's read coroutine finishes, so each timed iteration covers one whole
// build.
UsageStatistics build(WorkBuddyUsageService &service)
{
    return QCoro::waitFor(service.read(QString::fromLatin1(uid)));
}

// Reports the number of days in the result and the total tree size, so runs over different trees
// can be compared.
void reportSize(benchmark::State &state, const UsageStatistics &statistics)
{
    state.counters["days"] = double(statistics.days.size());
    state.counters["logMB"] = double(tree().sessionLogBytes + tree().auditBytes) / 1e6;
    state.counters["lines"] = double(tree().lines);
}

void BM_ColdBuild(benchmark::State &state)
{
    const WorkBuddyPaths paths(tree().root);
    UsageStatistics statistics;
    for (auto _ : state) {
        // A new service each iteration starts with empty caches, which makes every build cold. The
        // files themselves stay in the page cache.
        WorkBuddyUsageService service(paths);
        statistics = build(service);
        benchmark::DoNotOptimize(statistics);
    }
    // Each iteration is credited with all session and audit log bytes, since a cold build reads
    // them all.
    state.SetBytesProcessed(state.iterations() * (tree().sessionLogBytes + tree().auditBytes));
    reportSize(state, statistics);
}
BENCHMARK(BM_ColdBuild)->Unit(benchmark::kMillisecond)->MinTime(5)->UseRealTime();

void BM_WarmBuild(benchmark::State &state)
{
    const WorkBuddyPaths paths(tree().root);
    WorkBuddyUsageService service(paths);
    // This first build fills the caches outside the timed loop, so the loop times only builds with
    // nothing changed.
    UsageStatistics statistics = build(service);
    for (auto _ : state) {
        statistics = build(service);
        benchmark::DoNotOptimize(statistics);
    }
    reportSize(state, statistics);
    // Shows how many logs the service kept cached after the warm builds.
    state.counters["cachedLogs"] = double(service.cachedLogCount());
}
BENCHMARK(BM_WarmBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// Warm without a change notifier (as where the platform has none): every log is statted.
void BM_WarmBuildStatEveryFile(benchmark::State &state)
{
    const WorkBuddyPaths paths(tree().root);
    // The empty second argument is passed as the default, and statEveryFile makes each build stat
    // every log.
    WorkBuddyUsageService service(paths, {}, WorkBuddyUsageService::ChangeWatching::statEveryFile);
    UsageStatistics statistics = build(service);
    for (auto _ : state) {
        statistics = build(service);
        benchmark::DoNotOptimize(statistics);
    }
    reportSize(state, statistics);
}
BENCHMARK(BM_WarmBuildStatEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Warm with one session log touched before each build: it is parsed again and the totals
// are added up afresh.
void BM_WarmBuildOneLogTouched(benchmark::State &state)
{
    const WorkBuddyPaths paths(tree().root);
    QDirIterator logs(paths.projectsDir(), {QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    // Takes whichever log the directory walk yields first. The walk needs at least one log in the
    // tree.
    const QByteArray touched = QFile::encodeName(logs.next());
    WorkBuddyUsageService service(paths);
    UsageStatistics statistics = build(service);
    for (auto _ : state) {
        ::utimensat(AT_FDCWD, touched.constData(), nullptr, 0);
        statistics = build(service);
        benchmark::DoNotOptimize(statistics);
    }
    reportSize(state, statistics);
}
BENCHMARK(BM_WarmBuildOneLogTouched)->Unit(benchmark::kMillisecond)->UseRealTime();

// The line parser alone over session logs already in memory, one thread.
void BM_ParseSessionLogLines(benchmark::State &state)
{
    std::vector<simdjson::padded_string> files;
    QDirIterator it(WorkBuddyPaths(tree().root).projectsDir(), {QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    qint64 bytes = 0;
    // At most 2000 files are loaded, so the bytes reported cover only those files, not the whole
    // tree.
    while (it.hasNext() && files.size() < 2'000) {
        auto loaded = simdjson::padded_string::load(QFile::encodeName(it.next()).toStdString());
        bytes += qint64(loaded.value().size());
        files.push_back(std::move(loaded.value()));
    }
    for (auto _ : state) {
        size_t events = 0;
        for (const auto &file : files) {
            // Sums the token events across files, so the parsing results are used and not
            // optimized away.
            events += UsageJson::tokenEvents(file.data(), file.size())->size();
        }
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ParseSessionLogLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Initialize removes the benchmark flags from argc and argv before any benchmark is chosen.
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "preparing the WorkBuddy tree...\n");
    // Builds or reuses the tree and prints its sizes before any timing starts.
    const Tree &generated = tree();
    std::fprintf(stderr, "%d session logs, %lld lines, %.1f MB session logs, %.1f MB audit logs\n",
                 generated.logsWritten, static_cast<long long>(generated.lines),
                 double(generated.sessionLogBytes) / 1e6, double(generated.auditBytes) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
