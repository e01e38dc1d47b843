#include "ui/settings_model.h"

#include "core/errors.h"
#include "facade/settings_store.h"

#include <algorithm>
#include <cmath>

void SettingsModel::setStartup(AppStartup *startup)
{
    if (followStartup(m_startup, startup, this, &SettingsModel::attach)) {
        Q_EMIT startupChanged();
        attach();
    }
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

AppSettings SettingsModel::shown() const
{
    if (m_changing) {
        return *m_changing;
    }
    return m_store ? m_store->settings() : AppSettings();
}

bool SettingsModel::lowCreditsWarning() const
{
    return shown().lowCreditsWarning;
}

void SettingsModel::setLowCreditsWarning(bool on)
{
    AppSettings settings = shown();
    settings.lowCreditsWarning = on;
    change(settings);
}

int SettingsModel::lowCreditsThreshold() const
{
    return static_cast<int>(std::clamp(std::round(shown().lowCreditsThreshold), 0.0, double(maximumThreshold())));
}

void SettingsModel::setLowCreditsThreshold(int threshold)
{
    AppSettings settings = shown();
    settings.lowCreditsThreshold = std::clamp(threshold, 0, maximumThreshold());
    change(settings);
}

void SettingsModel::change(AppSettings settings)
{
    if (!m_store || settings == shown()) {
        return;
    }
    m_changing = settings;
    Q_EMIT settingsChanged();
    save(settings);
}

QCoro::Task<void> SettingsModel::save(AppSettings settings)
{
    const QPointer<SettingsModel> self(this);
    const QPointer<SettingsStore> store = m_store;
    try {
        QCoro::Task<void> saving = store->update(settings);
        co_await std::move(saving);
        if (self) {
            if (self->m_changing == settings) {
                self->m_changing.reset();
            }
            self->setErrorText({});
        }
    } catch (const std::exception &error) {
        if (self) {
            // The controls show what is in effect again.
            self->m_changing.reset();
            self->setErrorText(tr("设置未能保存：%1").arg(::errorText(error)));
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
