#include "core/log.h"

#include "core/errors.h"
#include "core/utils/file_perm.h"
#include "core/utils/fs.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <exception>
#include <memory>

Q_LOGGING_CATEGORY(lcVault, "tavrolin.vault", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSwitch, "tavrolin.switch", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSessions, "tavrolin.sessions", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWeb, "tavrolin.web", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUsage, "tavrolin.usage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "tavrolin.ui", QtInfoMsg)

namespace {

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

// The open log file, rotated when full.
class LogSink {
public:
    LogSink(QString path, qint64 maxBytes) : m_path(std::move(path)), m_maxBytes(maxBytes) {}

    bool open()
    {
        m_file = std::make_unique<QFile>(m_path);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            return false;
        }
        FilePerm::restrictFile(m_path);
        return true;
    }

    void write(const QByteArray &line)
    {
        if (!m_file || !m_file->isOpen()) {
            return;
        }
        if (m_file->size() + line.size() > m_maxBytes && m_file->size() > 0) {
            rotate();
        }
        m_file->write(line);
        m_file->flush();
    }

private:
    void rotate()
    {
        m_file->close();
        const QString previous = m_path + QStringLiteral(".1");
        QFile::remove(previous);
        QFile::rename(m_path, previous);
        (void)open();
    }

    QString m_path;
    qint64 m_maxBytes;
    std::unique_ptr<QFile> m_file;
};

// Messages may come from worker threads; the sink is used and replaced under this lock.
QMutex &sinkMutex()
{
    static QMutex mutex;
    return mutex;
}

std::unique_ptr<LogSink> &sink()
{
    static std::unique_ptr<LogSink> instance;
    return instance;
}

QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

std::atomic<Log::Echo> &echo()
{
    static std::atomic<Log::Echo> echo = Log::Echo::console;
    return echo;
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        const QMutexLocker lock(&sinkMutex());
        const std::unique_ptr<LogSink> &file = sink();
        if (file) {
            const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' +
                                 QLatin1String(levelName(type)) + u' ' +
                                 QLatin1String(context.category ? context.category : "default") + QStringLiteral(": ") +
                                 message + u'\n';
            file->write(line.toUtf8());
        }
    }
    if (QtMessageHandler previous = previousHandler(); previous != nullptr && echo() == Log::Echo::console) {
        previous(type, context, message);
    }
}

} // namespace

namespace Log {

QString currentErrorText()
{
    try {
        throw;
    } catch (const std::exception &error) {
        return errorText(error);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool installFile(const QString &directory, qint64 maxBytes, Echo echoing)
{
    try {
        Fs::createDirectories(directory);
        FilePerm::restrictDir(directory);
    } catch (const std::exception &) {
        return false;
    }
    auto file = std::make_unique<LogSink>(Fs::join({directory, QStringLiteral("tavrolin.log")}), maxBytes);
    if (!file->open()) {
        return false;
    }
    const QMutexLocker lock(&sinkMutex());
    const bool first = !sink();
    sink() = std::move(file);
    echo() = echoing;
    if (first) {
        previousHandler() = qInstallMessageHandler(handleMessage);
    }
    return true;
}

void uninstallFile()
{
    const QMutexLocker lock(&sinkMutex());
    if (sink()) {
        qInstallMessageHandler(previousHandler());
        previousHandler() = nullptr;
        sink().reset();
        echo() = Echo::console;
    }
}

} // namespace Log
