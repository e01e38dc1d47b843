// The macOS tools that Tavrolin runs, for the tests of the macOS personality: one program,
// installed under each tool's name and mounted over /usr/bin by with-mac-tools.sh.
//   open <bundle.app>           starts the bundle's program, unless it already runs
//   open <address>              hands the address to xdg-open, the desktop's browser opener
//   osascript -e 'tell application "<App>" to quit'
//                               asks <App> to quit (SIGTERM), or answers as a Mac does when
//                               Automation is off (error -1743, see mac_tools_standin.h)
//   defaults read <domain> <key>
//                               answers that no such default exists
//   pgrep|pkill [-<signal>] [-u <uid>] [-f] <pattern>
//
// Each test is a login session of its own: these tools see only processes whose HOME is the
// caller's, as a Mac's tools see only one user's apps, so that tests run side by side.

#include "mac_tools_standin.h"

#include "core/platform/detached_launch.h"
#include "core/platform/workbuddy_tools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include <dirent.h>
#include <regex.h>
#include <unistd.h>

namespace {

int fail(const QString &message, int code = 1)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return code;
}

QByteArray readProcFile(pid_t pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Process {
    pid_t pid = 0;
    uid_t effectiveUser = 0;
    QByteArray name;
    QByteArray commandLine;
};

std::optional<uid_t> effectiveUserOf(const QByteArray &status)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            if (ids.size() >= 2) {
                return uid_t(ids.at(1).toUInt());
            }
        }
    }
    return std::nullopt;
}

bool sharesHome(pid_t pid, const QByteArray &home)
{
    const QByteArray entry = "HOME=" + home;
    for (const QByteArray &variable : readProcFile(pid, "environ").split('\0')) {
        if (variable == entry) {
            return true;
        }
    }
    return false;
}

// The processes of this session (the caller's HOME), this program aside.
std::vector<Process> sessionProcesses()
{
    std::vector<Process> processes;
    const QByteArray home = qgetenv("HOME");
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr || home.isEmpty()) {
        return processes;
    }
    while (const dirent *entry = ::readdir(proc)) {
        bool numeric = false;
        const pid_t pid = QByteArray(entry->d_name).toInt(&numeric);
        if (!numeric || pid == ::getpid() || !sharesHome(pid, home)) {
            continue;
        }
        const std::optional<uid_t> user = effectiveUserOf(readProcFile(pid, "status"));
        QByteArray commandLine = readProcFile(pid, "cmdline");
        if (!user || commandLine.isEmpty()) {
            continue;
        }
        if (commandLine.endsWith('\0')) {
            commandLine.chop(1);
        }
        commandLine.replace('\0', ' ');
        processes.push_back({pid, *user, readProcFile(pid, "comm").trimmed(), commandLine});
    }
    ::closedir(proc);
    return processes;
}

// A POSIX extended regular expression, as pgrep takes it.
class Pattern {
public:
    explicit Pattern(const QByteArray &text)
    {
        m_valid = ::regcomp(&m_regex, text.constData(), REG_EXTENDED | REG_NOSUB) == 0;
    }
    ~Pattern()
    {
        if (m_valid) {
            ::regfree(&m_regex);
        }
    }
    Pattern(const Pattern &) = delete;
    Pattern &operator=(const Pattern &) = delete;

    [[nodiscard]] bool valid() const { return m_valid; }
    [[nodiscard]] bool matches(const QByteArray &text) const
    {
        return ::regexec(&m_regex, text.constData(), 0, nullptr, 0) == 0;
    }

private:
    regex_t m_regex{};
    bool m_valid = false;
};

struct ProcessQuery {
    std::optional<uid_t> user;
    bool fullCommandLine = false;
    QByteArray pattern;
    int signal = SIGTERM;
};

std::optional<int> signalNamed(const QString &name)
{
    bool numeric = false;
    const int number = name.toInt(&numeric);
    if (numeric) {
        return number;
    }
    static const QHash<QString, int> names = {{QStringLiteral("TERM"), SIGTERM}, {QStringLiteral("KILL"), SIGKILL},
                                              {QStringLiteral("INT"), SIGINT},   {QStringLiteral("HUP"), SIGHUP},
                                              {QStringLiteral("STOP"), SIGSTOP}, {QStringLiteral("CONT"), SIGCONT}};
    const QString bare = name.startsWith(QStringLiteral("SIG")) ? name.mid(3) : name;
    const auto found = names.constFind(bare);
    return found != names.constEnd() ? std::optional<int>(*found) : std::nullopt;
}

std::optional<ProcessQuery> parseQuery(const QStringList &arguments, bool takesSignal)
{
    ProcessQuery query;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QStringLiteral("-f")) {
            query.fullCommandLine = true;
        } else if (argument == QStringLiteral("-u") && i + 1 < arguments.size()) {
            bool numeric = false;
            query.user = arguments.at(++i).toUInt(&numeric);
            if (!numeric) {
                return std::nullopt;
            }
        } else if (const std::optional<int> signal =
                       takesSignal && argument.startsWith(u'-') ? signalNamed(argument.mid(1)) : std::nullopt) {
            query.signal = *signal;
        } else if (!argument.startsWith(u'-') && query.pattern.isEmpty()) {
            query.pattern = argument.toLocal8Bit();
        } else {
            return std::nullopt;
        }
    }
    if (query.pattern.isEmpty()) {
        return std::nullopt;
    }
    return query;
}

// pgrep and pkill: 0 when a process matched, 1 when none did, 2 for a bad call.
int processTool(const QStringList &arguments, bool sendsSignal)
{
    const std::optional<ProcessQuery> query = parseQuery(arguments, sendsSignal);
    if (!query) {
        return fail(QStringLiteral("usage: %1 [-signal] [-u uid] [-f] pattern")
                        .arg(QLatin1String(sendsSignal ? "pkill" : "pgrep")),
                    2);
    }
    const Pattern pattern(query->pattern);
    if (!pattern.valid()) {
        return fail(QStringLiteral("invalid pattern"), 2);
    }
    bool matched = false;
    for (const Process &process : sessionProcesses()) {
        if ((query->user && process.effectiveUser != *query->user) ||
            !pattern.matches(query->fullCommandLine ? process.commandLine : process.name)) {
            continue;
        }
        matched = true;
        if (sendsSignal) {
            ::kill(process.pid, query->signal);
        } else {
            std::printf("%d\n", int(process.pid));
        }
    }
    return matched ? 0 : 1;
}

bool runsInSession(const QString &program)
{
    const QByteArray first = QFile::encodeName(program);
    for (const Process &process : sessionProcesses()) {
        if (process.commandLine == first || process.commandLine.startsWith(first + ' ')) {
            return true;
        }
    }
    return false;
}

int open(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        return fail(QStringLiteral("usage: open <bundle.app | address>"), 2);
    }
    const QString target = arguments.first();
    if (!target.endsWith(QStringLiteral(".app")) && !target.endsWith(QStringLiteral(".app/"))) {
        ::execlp("xdg-open", "xdg-open", target.toLocal8Bit().constData(), nullptr);
        return fail(QStringLiteral("open: cannot run xdg-open"));
    }
    const QString program = bundleExecutable(target);
    if (!QFileInfo(program).isExecutable()) {
        return fail(QStringLiteral("The application cannot be opened because its executable is missing."));
    }
    // A running app is brought to the front, not started a second time.
    if (runsInSession(program)) {
        return 0;
    }
    QString error;
    if (!Platform::spawnDetached(program, &error)) {
        return fail(QStringLiteral("open: %1").arg(error));
    }
    return 0;
}

int osascript(const QStringList &arguments)
{
    static const QRegularExpression quit(QStringLiteral(R"re(^tell application "([^"]+)" to quit$)re"));
    const QRegularExpressionMatch match = arguments.size() == 2 && arguments.first() == QStringLiteral("-e")
                                              ? quit.match(arguments.at(1))
                                              : QRegularExpressionMatch();
    if (!match.hasMatch()) {
        return fail(QStringLiteral("osascript stand-in: only -e 'tell application \"<App>\" to quit' is known"), 2);
    }
    const QString app = match.captured(1);
    if (QFileInfo::exists(QDir::home().filePath(QLatin1String(MacToolsStandIn::automationDeniedMarker)))) {
        return fail(QStringLiteral("execution error: Not authorized to send Apple events to %1. (-1743)").arg(app));
    }
    // The quit event reaches this session's app: its program inside its bundle.
    const QByteArray inside = QFile::encodeName(QStringLiteral("/%1.app/Contents/MacOS/").arg(app));
    for (const Process &process : sessionProcesses()) {
        if (process.effectiveUser == ::geteuid() && process.commandLine.contains(inside)) {
            ::kill(process.pid, SIGTERM);
        }
    }
    return 0;
}

int defaults(const QStringList &arguments)
{
    if (arguments.size() != 3 || arguments.first() != QStringLiteral("read")) {
        return fail(QStringLiteral("defaults stand-in: only 'read <domain> <key>' is known"), 2);
    }
    return fail(
        QStringLiteral("\nThe domain/default pair of (%1, %2) does not exist").arg(arguments.at(1), arguments.at(2)));
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const QString tool = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    if (tool == QStringLiteral("open")) {
        return open(arguments);
    }
    if (tool == QStringLiteral("osascript")) {
        return osascript(arguments);
    }
    if (tool == QStringLiteral("defaults")) {
        return defaults(arguments);
    }
    if (tool == QStringLiteral("pgrep") || tool == QStringLiteral("pkill")) {
        return processTool(arguments, tool == QStringLiteral("pkill"));
    }
    return fail(QStringLiteral("mac tools stand-in: called as %1, which it does not play").arg(tool), 2);
}
