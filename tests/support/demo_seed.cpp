// tavrolin-demo-seed <home>: fills a sandbox HOME with two saved accounts (through the real
// vault), WorkBuddy's account snapshot naming the first as signed in, and cached credits,
// so that the window can be seen working without WorkBuddy.
#include "core/app_services.h"
#include "core/utils/fs.h"
#include "core/utils/clock.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

struct DemoAccount {
    QString uid;
    QString nickname;
    QString type;
    QString edition;
    double credits;
};

AuthBundle demoBundle(const QString &uid)
{
    AuthBundle bundle;
    bundle.uid = uid;
    bundle.capturedAt = Clock::nowMs();
    bundle.files = {
        {QStringLiteral("Cookies"), QString::fromLatin1(QByteArray("demo cookies of " + uid.toUtf8()).toBase64())},
        {QStringLiteral("Local Storage/leveldb/000003.log"),
         QString::fromLatin1(QByteArray("demo storage of " + uid.toUtf8()).toBase64())},
    };
    return bundle;
}

QCoro::Task<void> seed(AccountStore *store, QList<DemoAccount> accounts)
{
    for (const DemoAccount &account : accounts) {
        AccountProfile profile;
        profile.uid = account.uid;
        profile.nickname = account.nickname;
        profile.type = account.type;
        profile.editionType = account.edition;
        profile.createdAt = Clock::nowMs();
        co_await store->save(profile, demoBundle(account.uid));
        co_await store->saveCachedCredits(account.uid, account.credits);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrolin-demo-seed <home>\n");
        return 2;
    }
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QList<DemoAccount> accounts = {
        {QStringLiteral("7f3a91c2-5d1e-4b8a-9c3f-2a6e8d4b1c07"), QStringLiteral("林晓"), QStringLiteral("personal"),
         QStringLiteral("pro"), 1234.5},
        {QStringLiteral("2b8e44d0-9a7c-4e1f-8d2b-6c5a3e9f0b18"), QString(), QStringLiteral("team"),
         QStringLiteral("free"), 86},
    };
    try {
        AppServices services{MacOSPaths(home)};
        runTask(seed(&services.store(), accounts));
        const WorkBuddyPaths workbuddy(services.paths().workbuddyRoot());
        const QString snapshot = workbuddy.accountSnapshotFile();
        Fs::createDirectories(QFileInfo(snapshot).path());
        Fs::writeSynced(snapshot, QByteArray(R"({"primary":{"uid":")") + accounts.first().uid.toUtf8() + "\"}}");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tavrolin-demo-seed: %s\n", error.what());
        return 1;
    }
    std::printf("%s\n", qPrintable(home));
    return 0;
}
