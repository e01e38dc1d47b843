#include "demo_browser_address.h"

std::optional<QUrl> demoBrowserAddress(const QUrl &service, const QUrl &page)
{
    if (page.scheme() != QStringLiteral("https") || page.host() != service.host() || page.port() != service.port()) {
        return std::nullopt;
    }
    QUrl address = page;
    address.setScheme(QStringLiteral("http"));
    return address;
}
