#include "app_info_channel.h"
#include "host_window.h"

#include "core/platform/method_channel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

MethodChannel::Reply call(const AppInfoChannel &channel, const QString &method)
{
    QObject engine;
    MethodChannel::install(engine, AppInfoChannel::name, const_cast<AppInfoChannel *>(&channel));
    return MethodChannel::invoke(engine, AppInfoChannel::name, method);
}

} // namespace

TEST(HostTest, GetVersionAnswersExactlyTheTwoTexts)
{
    const AppInfoChannel channel({QStringLiteral("1.2.3"), QStringLiteral("45")});
    const MethodChannel::Reply reply = call(channel, QStringLiteral("getVersion"));
    ASSERT_EQ(reply.kind, MethodChannel::Reply::Kind::success);
    const QVariantMap map = reply.result.toMap();
    EXPECT_EQ(map.keys(), QStringList({"build", "version"}));
    EXPECT_EQ(map.value("version").typeId(), QMetaType::QString);
    EXPECT_EQ(map.value("version").toString(), "1.2.3");
    EXPECT_EQ(map.value("build").toString(), "45");

    const AppInfoChannel unknown({});
    const QVariantMap empty = call(unknown, QStringLiteral("getVersion")).result.toMap();
    EXPECT_EQ(empty.keys(), QStringList({"build", "version"}));
    EXPECT_EQ(empty.value("version").typeId(), QMetaType::QString);
    EXPECT_EQ(empty.value("version").toString(), "");
    EXPECT_EQ(empty.value("build").toString(), "");
}

TEST(HostTest, OtherMethodsAreNotImplemented)
{
    const AppInfoChannel channel({QStringLiteral("1.2.3"), QStringLiteral("45")});
    for (const QString &method :
         {QStringLiteral("getversion"), QStringLiteral("GetVersion"), QString(), QStringLiteral("getBuild")}) {
        EXPECT_EQ(call(channel, method).kind, MethodChannel::Reply::Kind::notImplemented) << method.toStdString();
    }
}

TEST(HostTest, MissingChannelFails)
{
    QObject engine;
    EXPECT_EQ(MethodChannel::invoke(engine, AppInfoChannel::name, QStringLiteral("getVersion")).kind,
              MethodChannel::Reply::Kind::failed);
    QObject notAHandler;
    MethodChannel::install(engine, AppInfoChannel::name, &notAHandler);
    EXPECT_EQ(MethodChannel::invoke(engine, AppInfoChannel::name, QStringLiteral("getVersion")).kind,
              MethodChannel::Reply::Kind::failed);
}

// macOS reads the bundle's Info.plist (in the macOS personality, the one the build made);
// elsewhere the version is compiled in. Both give the build's own version and number.
TEST(HostTest, VersionIsTheBuildsOwn)
{
    const VersionInfo info = bundleVersionInfo();
    EXPECT_EQ(info.version, QStringLiteral(TAVROLIN_VERSION));
    EXPECT_EQ(info.build, QStringLiteral(TAVROLIN_BUILD_NUMBER));
}

TEST(HostTest, WindowIsSizedCentredAndUntitled)
{
    QWindow window;
    window.setTitle(QStringLiteral("something"));
    HostWindow::configure(window);
    EXPECT_EQ(window.minimumSize(), QSize(880, 560));
    EXPECT_EQ(window.size(), QSize(980, 660));
    EXPECT_EQ(window.title(), QString());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window.geometry().center() - available.center()).manhattanLength(), 1);
}
