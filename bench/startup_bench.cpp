// How fast Tavrolin starts and how much memory it keeps, beside the floor: the least Qt
// Quick program of its kind (tavrolin-startup-floor), measured in the same run, turn about.
//
// Every program runs as a child process on a sandbox HOME seeded like the demo's (two saved
// accounts, megabytes of login state, six weeks of usage), the window against the demo's web
// service on the loopback:
//   - `tavrolin list`, from start to exit;
//   - the window, from start to its first frame and to its first frame with the saved
//     accounts' cards on it, then its resident memory once it has idled for a while;
//   - the floor, from start to its first frame, then its resident memory after the same idle.
//
//   startup_bench [runs] [idle seconds]   (default 5 and 10; offscreen unless DISPLAY is set)
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Resident memory in MB, as /proc/<pid>/status splits it.
struct Resident {
    double anonymousMb = 0;
    double fileMb = 0;
    double sharedMb = 0;
    [[nodiscard]] double totalMb() const { return anonymousMb + fileMb + sharedMb; }
};

struct Launch {
    double firstFrameMs = 0;
    double accountsMs = 0; // the window only
    Resident idle;
};

struct Options {
    int runs = 5;
    int idleSeconds = 10;
};

[[noreturn]] void fail(const char *what, const QByteArray &detail = {})
{
    std::fprintf(stderr, "%s%s%s\n", what, detail.isEmpty() ? "" : ": ", detail.constData());
    std::exit(1);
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

Resident residentOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = QString::fromLatin1(status.readAll());
    const auto megabytes = [&text](const char *field) {
        const QRegularExpression line(QStringLiteral("^%1:\\s*(\\d+) kB$").arg(QLatin1String(field)),
                                      QRegularExpression::MultilineOption);
        return line.match(text).captured(1).toDouble() / 1024;
    };
    return {megabytes("RssAnon"), megabytes("RssFile"), megabytes("RssShmem")};
}

double listOnce(const QString &home)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(home));
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(TAVROLIN_PROGRAM_PATH), {QStringLiteral("list")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        fail("tavrolin list failed", process.readAllStandardError());
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// Starts a window program and waits for the lines it prints on standard error when frames
// are shown: each line's time since the start, as the bench's clock saw it. Then lets the
// program idle and reads its resident memory.
Launch launchWindow(const QString &program, const QStringList &arguments, const QString &home,
                    const QList<QByteArray> &awaitedLines, const Options &options)
{
    QProcess process;
    QProcessEnvironment environment = environmentFor(home);
    environment.insert(QStringLiteral("TAVROLIN_REPORT_START"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray seen;
    std::vector<double> times;
    while (times.size() < size_t(awaitedLines.size()) && process.waitForReadyRead(60000)) {
        seen += process.readAllStandardError();
        while (times.size() < size_t(awaitedLines.size()) && seen.contains(awaitedLines.at(qsizetype(times.size())))) {
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    if (times.size() < size_t(awaitedLines.size())) {
        fail("a window showed no frame", seen);
    }
    // Keeps reading, so that a chatty program never blocks on a full pipe while it idles.
    const QDeadlineTimer idle(std::chrono::seconds(options.idleSeconds));
    while (!idle.hasExpired()) {
        if (!process.waitForReadyRead(int(std::max<qint64>(1, idle.remainingTime())))) {
            QThread::msleep(std::max<qint64>(0, std::min<qint64>(100, idle.remainingTime())));
        }
        process.readAllStandardError();
    }
    Launch launch;
    launch.firstFrameMs = times.front();
    launch.accountsMs = times.back();
    launch.idle = residentOf(process.processId());
    process.kill();
    process.waitForFinished();
    return launch;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

template <typename Field>
double medianOf(const std::vector<Launch> &launches, Field field)
{
    std::vector<double> values;
    for (const Launch &launch : launches) {
        values.push_back(field(launch));
    }
    return median(values);
}

// The demo's web service, for as long as the bench runs.
class DemoService {
public:
    explicit DemoService(const QString &home)
    {
        m_process.setProcessEnvironment(environmentFor(home));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(TAVROLIN_DEMO_SERVICE_PATH), {home});
        QFile address(home + QStringLiteral("/demo-service.url"));
        for (int attempt = 0; attempt < 100 && m_url.isEmpty(); ++attempt) {
            QThread::msleep(100);
            if (address.open(QIODevice::ReadOnly)) {
                m_url = QString::fromUtf8(address.readAll()).trimmed();
                address.close();
            }
        }
        if (m_url.isEmpty()) {
            fail("the demo web service did not start", m_process.readAllStandardError());
        }
    }
    ~DemoService()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }
    DemoService(const DemoService &) = delete;
    DemoService &operator=(const DemoService &) = delete;
    [[nodiscard]] QString url() const { return m_url; }

private:
    QProcess m_process;
    QString m_url;
};

Options optionsFrom(const QStringList &arguments)
{
    Options options;
    if (arguments.size() > 1) {
        options.runs = std::max(1, arguments.at(1).toInt());
    }
    if (arguments.size() > 2) {
        options.idleSeconds = std::max(1, arguments.at(2).toInt());
    }
    return options;
}

void printRatio(const char *what, double tavrolin, double floor, double target)
{
    std::printf("%-34s %7.2f×  (target at most %.2f×)\n", what, tavrolin / floor, target);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = optionsFrom(QCoreApplication::arguments());
    QTemporaryDir home;
    QProcess seed;
    seed.setStandardOutputFile(QProcess::nullDevice());
    seed.start(QStringLiteral(TAVROLIN_DEMO_SEED_PATH), {home.path()});
    if (!seed.waitForFinished(300000) || seed.exitCode() != 0) {
        fail("seeding the sandbox failed");
    }
    const DemoService service(home.path());

    std::vector<double> lists;
    std::vector<Launch> windows;
    std::vector<Launch> floors;
    listOnce(home.path()); // warms the page cache for both
    for (int run = 0; run < options.runs; ++run) {
        lists.push_back(listOnce(home.path()));
        windows.push_back(launchWindow(QStringLiteral(TAVROLIN_DEMO_PATH), {service.url()}, home.path(),
                                       {"first frame after", "accounts on screen after"}, options));
        floors.push_back(
            launchWindow(QStringLiteral(TAVROLIN_FLOOR_PATH), {}, home.path(), {"first frame after"}, options));
    }

    const auto firstFrame = [](const Launch &launch) { return launch.firstFrameMs; };
    const auto accounts = [](const Launch &launch) { return launch.accountsMs; };
    const auto total = [](const Launch &launch) { return launch.idle.totalMb(); };
    const auto anonymous = [](const Launch &launch) { return launch.idle.anonymousMb; };
    const auto file = [](const Launch &launch) { return launch.idle.fileMb; };
    std::printf("medians of %d runs, memory after %d s idle\n\n", options.runs, options.idleSeconds);
    std::printf("%-18s %12s %12s %12s %12s %12s\n", "", "first frame", "accounts", "resident", "anonymous",
                "file-backed");
    std::printf("%-18s %9.0f ms %9.0f ms %9.1f MB %9.1f MB %9.1f MB\n", "Tavrolin", medianOf(windows, firstFrame),
                medianOf(windows, accounts), medianOf(windows, total), medianOf(windows, anonymous),
                medianOf(windows, file));
    std::printf("%-18s %9.0f ms %12s %9.1f MB %9.1f MB %9.1f MB\n", "floor", medianOf(floors, firstFrame), "",
                medianOf(floors, total), medianOf(floors, anonymous), medianOf(floors, file));
    std::printf("\n");
    printRatio("accounts on screen / floor's frame", medianOf(windows, accounts), medianOf(floors, firstFrame), 1.2);
    printRatio("resident memory / floor's", medianOf(windows, total), medianOf(floors, total), 1.15);
    printRatio("anonymous memory / floor's", medianOf(windows, anonymous), medianOf(floors, anonymous), 1.15);
    std::printf("\n%-34s %7.0f ms\n", "tavrolin list (start to exit)", median(lists));
    return 0;
}
