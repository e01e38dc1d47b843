#pragma once

#include "core/utils/jsonx.h"

#include <QString>
#include <QUrl>

// The WorkBuddy web service's address and the "domain" values that refer to it.
namespace WorkBuddyDomain {

// The compiled-in https origin of the web service.
QUrl defaultBaseUrl();
// Host of a base address, in lower case; the default WorkBuddy domain.
QString hostOf(const QUrl &baseUrl);

// The trimmed value, or defaultHost when the value (with or without a scheme) names that host.
QString normalize(const QString &value, const QString &defaultHost);
// For documents: a missing, non-text or blank value is defaultHost; otherwise normalize().
QString normalizeForDocument(const Json *value, const QString &defaultHost);

} // namespace WorkBuddyDomain
