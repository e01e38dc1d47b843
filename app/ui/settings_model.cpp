#include "ui/settings_model.h"

#include "core/errors.h"
#include "facade/settings_store.h"

#include <algorithm>
#include <cmath>

void SettingsModel::setStartup(AppStartup *startup)
{
    if (m_startup == startup) {
        return;
    }
    if (m_startup) {
        disconnect(m_startup, nullptr, this, nullptr);
    }
    m_startup = startup;
    if (m_startup) {
        connect(m_startup, &AppStartup::statusChanged, this, &SettingsModel::attach);
    }
    Q_EMIT startupChanged();
    attach();
}

void SettingsModel::attach()
{
    SettingsStore *store = m_startup ? m_startup->settings() : nullptr;
    if (store == m_store) {
        return;
    }
    if (m_store) {
        disconnect(m_store, nullptr, this, nullptr);
    }
    m_store = store;
    if (m_store) {
        connect(m_store, &SettingsStore::settingsChanged, this, &SettingsModel::settingsChanged);
    }
    Q_EMIT settingsChanged();
}

bool SettingsModel::lowCreditsWarning() const
{
    return m_store ? m_store->settings().lowCreditsWarning : AppSettings().lowCreditsWarning;
}

void SettingsModel::setLowCreditsWarning(bool on)
{
    if (m_store) {
        AppSettings settings = m_store->settings();
        settings.lowCreditsWarning = on;
        save(settings);
    }
}

int SettingsModel::lowCreditsThreshold() const
{
    const double threshold = m_store ? m_store->settings().lowCreditsThreshold : AppSettings().lowCreditsThreshold;
    return static_cast<int>(std::clamp(std::round(threshold), 0.0, double(maximumThreshold())));
}

void SettingsModel::setLowCreditsThreshold(int threshold)
{
    if (m_store) {
        AppSettings settings = m_store->settings();
        settings.lowCreditsThreshold = std::clamp(threshold, 0, maximumThreshold());
        save(settings);
    }
}

QCoro::Task<void> SettingsModel::save(AppSettings settings)
{
    const QPointer<SettingsModel> self(this);
    const QPointer<SettingsStore> store = m_store;
    try {
        QCoro::Task<void> saving = store->update(settings);
        co_await std::move(saving);
        if (self) {
            self->setErrorText({});
        }
    } catch (const std::exception &error) {
        if (self) {
            self->setErrorText(QStringLiteral("设置未能保存：") + ::errorText(error));
            // The controls show what is in effect again.
            Q_EMIT self->settingsChanged();
        }
    }
}

void SettingsModel::setErrorText(const QString &text)
{
    if (m_errorText != text) {
        m_errorText = text;
        Q_EMIT errorTextChanged();
    }
}
