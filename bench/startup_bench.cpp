// How long the tavrolin program takes for a command line against the same HOME in which
// its window opens: `tavrolin list` from start to exit, beside the window from start to
// its first frame. Both run as child processes on a sandbox HOME seeded like the demo's
// (two saved accounts, megabytes of login state, six weeks of usage).
//
//   startup_bench [runs]      (default 10; the window runs offscreen unless DISPLAY is set)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Timing {
    double medianMs = 0;
    double fastestMs = 0;
};

Timing summarize(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples.at(samples.size() / 2), samples.front()};
}

QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    if (!environment.contains(QStringLiteral("DISPLAY"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    return environment;
}

double listOnce(const QString &home)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(home));
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(TAVROLIN_PROGRAM_PATH), {QStringLiteral("list")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "tavrolin list failed: %s\n", process.readAllStandardError().constData());
        std::exit(1);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// Until the window reports its first frame (the screenshot aid prints it on standard error).
double windowOnce(const QString &home)
{
    QProcess process;
    QProcessEnvironment environment = environmentFor(home);
    environment.insert(QStringLiteral("TAVROLIN_SCREENSHOT"), home + QStringLiteral("/frame.png"));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(TAVROLIN_PROGRAM_PATH), {});
    QByteArray seen;
    while (!seen.contains("first frame after") && process.waitForReadyRead(60000)) {
        seen += process.readAllStandardError();
    }
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    process.kill();
    process.waitForFinished();
    if (!seen.contains("first frame after")) {
        std::fprintf(stderr, "the window showed no frame: %s\n", seen.constData());
        std::exit(1);
    }
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    QTemporaryDir home;
    QProcess seed;
    seed.setStandardOutputFile(QProcess::nullDevice());
    seed.start(QStringLiteral(TAVROLIN_DEMO_SEED_PATH), {home.path()});
    if (!seed.waitForFinished(300000) || seed.exitCode() != 0) {
        std::fprintf(stderr, "seeding the sandbox failed\n");
        return 1;
    }
    std::vector<double> lists;
    std::vector<double> windows;
    listOnce(home.path()); // warms the page cache for both
    for (int run = 0; run < runs; ++run) {
        lists.push_back(listOnce(home.path()));
        windows.push_back(windowOnce(home.path()));
    }
    const Timing list = summarize(lists);
    const Timing window = summarize(windows);
    std::printf("%-32s %10s %10s\n", "", "median", "fastest");
    std::printf("%-32s %8.0f ms %7.0f ms\n", "tavrolin list (start to exit)", list.medianMs, list.fastestMs);
    std::printf("%-32s %8.0f ms %7.0f ms\n", "window (start to first frame)", window.medianMs, window.fastestMs);
    return 0;
}
