#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

TempHome::TempHome()
{
    if (!m_dir.isValid()) {
        throw std::runtime_error("cannot create a temporary HOME");
    }
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir.path()));
}

TempHome::~TempHome()
{
    if (m_hadHome) {
        qputenv("HOME", m_previousHome);
    } else {
        qunsetenv("HOME");
    }
    // Tests may leave read-only directories behind; make everything removable again.
    QDir root(m_dir.path());
    const auto restoreWritable = [](const QString &path) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOwner);
    };
    restoreWritable(root.path());
    QStringList pending{root.path()};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        for (const QFileInfo &entry :
             QDir(current).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            restoreWritable(entry.filePath());
            pending.append(entry.filePath());
        }
    }
}

QString TempHome::file(const QString &relative) const
{
    return m_dir.filePath(relative);
}

MacOSPaths TempHome::paths() const
{
    // A system Applications folder inside the sandbox keeps tests off the real /Applications.
    return MacOSPaths(path(), file(QStringLiteral("SystemApplications")));
}

QString TempHome::vaultDir() const
{
    return file(QStringLiteral("Library/Application Support/Tavrolin"));
}

QString TempHome::write(const QString &relative, const QByteArray &content) const
{
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size()) {
        ADD_FAILURE() << "cannot write " << target.toStdString();
    }
    return target;
}

QByteArray TempHome::read(const QString &relative) const
{
    QFile in(file(relative));
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << relative.toStdString();
        return {};
    }
    return in.readAll();
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}
