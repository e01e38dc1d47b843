#pragma once

#include "core/platform/platform_paths.h"

class MacOSPaths final : public PlatformPaths {
public:
    // systemApplicationsDir is "/Applications" outside tests.
    explicit MacOSPaths(QString home, QString systemApplicationsDir = QStringLiteral("/Applications"));
    // Reads HOME once; an unset variable gives an empty home.
    static MacOSPaths fromEnvironment();

    [[nodiscard]] QString home() const override { return m_home; }
    [[nodiscard]] QString appSupportDir() const override;
    [[nodiscard]] QString workbuddyRoot() const override;
    [[nodiscard]] std::optional<QString> locateWorkBuddyApp() const override;

private:
    QString m_home;
    QString m_systemApplicationsDir;
};
