#include "facade/settings_store.h"

#include "core/utils/async_mutex.h"
#include "core/utils/off_thread.h"

#include <QPointer>

SettingsStore::SettingsStore(SettingsFile file, QObject *parent) :
    QObject(parent),
    m_file(std::move(file)),
    m_settings(m_file.read()),
    m_writing(std::make_shared<AsyncMutex>())
{
}

SettingsStore::~SettingsStore() = default;

QCoro::Task<void> SettingsStore::update(AppSettings settings)
{
    const QPointer<SettingsStore> self(this);
    const std::shared_ptr<AsyncMutex> mutex = m_writing;
    const AsyncMutex::Lock writing = co_await mutex->lock();
    if (!self || settings == self->m_settings) {
        co_return;
    }
    QCoro::Task<void> written = runOffThread([file = self->m_file, settings] { file.write(settings); });
    co_await std::move(written);
    if (self && self->m_settings != settings) {
        self->m_settings = settings;
        Q_EMIT self->settingsChanged();
    }
}
