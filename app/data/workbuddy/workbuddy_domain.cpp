#include "data/workbuddy/workbuddy_domain.h"

namespace WorkBuddyDomain {

QUrl defaultBaseUrl()
{
    return QUrl(QStringLiteral(TAVROLIN_SERVICE_BASE_URL));
}

QString hostOf(const QUrl &baseUrl)
{
    return baseUrl.host().toLower();
}

QString normalize(const QString &value, const QString &defaultHost)
{
    const QString trimmed = value.trimmed();
    const QUrl parsed(trimmed.contains(QStringLiteral("://")) ? trimmed : QStringLiteral("https://") + trimmed,
                      QUrl::StrictMode);
    if (parsed.isValid() && !parsed.host().isEmpty() && parsed.host().toLower() == defaultHost) {
        return defaultHost;
    }
    return trimmed;
}

QString normalizeForDocument(const Json *value, const QString &defaultHost)
{
    if (value == nullptr || !value->is_string()) {
        return defaultHost;
    }
    const QString text = JsonX::str(value);
    if (text.trimmed().isEmpty()) {
        return defaultHost;
    }
    return normalize(text, defaultHost);
}

} // namespace WorkBuddyDomain
