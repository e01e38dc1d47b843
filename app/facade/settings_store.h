#pragma once

#include "data/secure/settings_file.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

class AsyncMutex;

// The user's settings as this process knows them. The window changes them, the menu bar
// follows them; every change is written through to the settings file.
class SettingsStore : public QObject {
    Q_OBJECT

public:
    // Reads the file now: it is a few bytes, and a damaged one is set aside for defaults.
    explicit SettingsStore(SettingsFile file, QObject *parent = nullptr);
    ~SettingsStore() override;

    [[nodiscard]] const AppSettings &settings() const { return m_settings; }

    // Writes the settings off the GUI thread, in the order asked, then takes them. Raises a
    // file-system error when they cannot be written; the previous ones then stay.
    QCoro::Task<void> update(AppSettings settings);

Q_SIGNALS:
    void settingsChanged();

private:
    SettingsFile m_file;
    AppSettings m_settings;
    // Shared with writes in flight, which may outlive the store.
    std::shared_ptr<AsyncMutex> m_writing;
};
