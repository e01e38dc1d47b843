// tavrolin-demo http://127.0.0.1:<port>: the Tavrolin window (the host program itself) against
// the demo web service that tavrolin-demo-service runs on the loopback (scripts/run.sh --demo).
// Development only: it is built with the tests, never installed or bundled, and takes no other
// service address. The shipped tavrolin sets no options and so always talks to the
// compiled-in service.
#include "demo_browser_address.h"
#include "run_tavrolin.h"

#include "core/errors.h"

#include <QDesktopServices>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Only a plain loopback origin: tokens never leave the machine.
std::optional<QUrl> loopbackService(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const bool loopback = url.isValid() && url.scheme() == QStringLiteral("http") &&
                          url.host() == QStringLiteral("127.0.0.1") && url.port() > 0 && url.userInfo().isEmpty() &&
                          url.path().isEmpty() && !url.hasQuery() && !url.hasFragment();
    return loopback ? std::optional(url) : std::nullopt;
}

// The demo's browser: opens the service's page without waiting for it. When no browser
// shows it, the service approves the authorization by itself.
QCoro::Task<void> openDemoPage(QUrl service, QUrl page)
{
    const std::optional<QUrl> address = demoBrowserAddress(service, page);
    if (!address) {
        throw StateError(QStringLiteral("无法打开 WorkBuddy 浏览器授权页面。"));
    }
    if (!QDesktopServices::openUrl(*address)) {
        std::fprintf(stderr, "tavrolin-demo: no browser for %s; the demo service approves by itself\n",
                     qPrintable(address->toString()));
    }
    co_return;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<QUrl> service = argc >= 2 ? loopbackService(QString::fromLocal8Bit(argv[1])) : std::nullopt;
    if (!service) {
        std::fprintf(stderr, "usage: tavrolin-demo http://127.0.0.1:<port> [command | Qt options]\n");
        return 2;
    }
    AppServicesOptions options;
    options.baseUrl = *service;
    options.openBrowser = [service = *service](QUrl page) { return openDemoPage(service, std::move(page)); };

    // The program sees every argument but the service address: a command or Qt's options.
    std::vector<char *> hostArguments{argv[0]};
    hostArguments.insert(hostArguments.end(), argv + 2, argv + argc);
    hostArguments.push_back(nullptr);
    return runTavrolin(int(hostArguments.size()) - 1, hostArguments.data(), std::move(options));
}
