#pragma once

#include <QString>

// What the user can set: so far, the warning before the current account's credits run out.
struct AppSettings {
    static constexpr double defaultLowCreditsThreshold = 20;

    bool lowCreditsWarning = true;
    // A warning comes when the remaining credits fall below this.
    double lowCreditsThreshold = defaultLowCreditsThreshold;

    bool operator==(const AppSettings &) const = default;
};

// The settings in "settings.json" in the vault's folder, owner-only and replaced atomically.
class SettingsFile {
public:
    explicit SettingsFile(QString path);
    // The settings of the vault in this folder.
    static SettingsFile inVault(const QString &vaultDir);

    // Missing members (or a missing file) take their defaults. A file that does not read as
    // settings gives the defaults and is set aside as a ".damaged" sibling, never lost.
    [[nodiscard]] AppSettings read() const;
    // Raises a file-system error when the file cannot be written; the old one then stays.
    void write(const AppSettings &settings) const;

    [[nodiscard]] const QString &path() const { return m_path; }

private:
    QString m_path;
};
