// tavrolin-demo-service <home>: the demo's WorkBuddy web service (DemoWebService) on the
// loopback, for scripts/run.sh --demo. Writes its address to <home>/demo-service.url, lets
// every account spend a little every 15 seconds, and quits once <home> is gone.
#include "demo_web_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrolin-demo-service <home>\n");
        return 2;
    }
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    DemoWebService service;

    const QByteArray address = service.baseUrl().toString().toUtf8();
    QSaveFile file(home + QStringLiteral("/demo-service.url"));
    if (!file.open(QIODevice::WriteOnly) || file.write(address + '\n') < 0 || !file.commit()) {
        std::fprintf(stderr, "tavrolin-demo-service: cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    std::printf("%s\n", address.constData());
    std::fflush(stdout);

    QTimer spending;
    QObject::connect(&spending, &QTimer::timeout, &app, [&service] { service.spend(); });
    spending.start(15s);
    // Never outlive the sandbox, even when whoever started it is gone.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, &app, [&home] {
        if (!QFileInfo::exists(home)) {
            QCoreApplication::quit();
        }
    });
    watchdog.start(1s);
    return app.exec();
}
