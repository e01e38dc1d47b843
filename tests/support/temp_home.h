#pragma once

#include "core/platform/macos_paths.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A throw-away HOME directory for one test; HOME points at it while it lives.
class TempHome {
public:
    TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;
    ~TempHome();

    [[nodiscard]] QString path() const { return m_dir.path(); }
    // Absolute path of a location relative to HOME.
    [[nodiscard]] QString file(const QString &relative) const;
    [[nodiscard]] MacOSPaths paths() const;
    [[nodiscard]] QString vaultDir() const;

    // Writes content to a path relative to HOME, creating parent directories.
    QString write(const QString &relative, const QByteArray &content) const;
    [[nodiscard]] QByteArray read(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    bool m_hadHome = false;
};

// Permission bits of a path as stat(2) reports them (no link following).
mode_t modeOf(const QString &path);
