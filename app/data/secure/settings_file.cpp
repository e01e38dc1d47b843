#include "data/secure/settings_file.h"

#include "core/log.h"
#include "core/utils/atomic_file.h"
#include "core/utils/file_perm.h"
#include "core/utils/fs.h"
#include "core/utils/jsonx.h"

#include <QFileInfo>

#include <cmath>

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

SettingsFile SettingsFile::inVault(const QString &vaultDir)
{
    return SettingsFile(Fs::join({vaultDir, QStringLiteral("settings.json")}));
}

AppSettings SettingsFile::read() const
{
    AppSettings settings;
    if (!Fs::exists(m_path)) {
        return settings;
    }
    const std::optional<Json> decoded = JsonX::tryDecode(Fs::readAll(m_path));
    const Json *warning = decoded && decoded->is_object() ? JsonX::member(*decoded, "lowCreditsWarning") : nullptr;
    const Json *enabled = warning != nullptr && warning->is_object() ? JsonX::member(*warning, "enabled") : nullptr;
    const Json *threshold = warning != nullptr && warning->is_object() ? JsonX::member(*warning, "threshold") : nullptr;
    const bool wellFormed =
        decoded && decoded->is_object() && (warning == nullptr || warning->is_object()) &&
        (enabled == nullptr || enabled->is_boolean()) &&
        (threshold == nullptr ||
         (threshold->is_number() && std::isfinite(threshold->get<double>()) && threshold->get<double>() >= 0));
    if (!wellFormed) {
        const QString kept = setDamagedAside(m_path);
        qCWarning(lcVault).noquote() << "settings file does not read as settings; kept as" << QFileInfo(kept).fileName()
                                     << "and defaults used";
        return settings;
    }
    if (enabled != nullptr) {
        settings.lowCreditsWarning = enabled->get<bool>();
    }
    if (threshold != nullptr) {
        settings.lowCreditsThreshold = threshold->get<double>();
    }
    return settings;
}

void SettingsFile::write(const AppSettings &settings) const
{
    Json warning = Json::object();
    warning["enabled"] = settings.lowCreditsWarning;
    warning["threshold"] = settings.lowCreditsThreshold;
    Json document = Json::object();
    document["lowCreditsWarning"] = std::move(warning);
    const QString folder = QFileInfo(m_path).absolutePath();
    Fs::createDirectories(folder);
    FilePerm::restrictDir(folder);
    writeAtomic(m_path, JsonX::encodePretty(document));
}
