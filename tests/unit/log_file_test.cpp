#include "core/log.h"
#include "core/platform/platform.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(LogFileTest, WritesOwnerOnlyLinesAndKeepsOneOlderFileWhenFull)
{
    TempHome home;
    const QString dir = home.file(QStringLiteral("state/tavrolin"));
    ASSERT_TRUE(Log::installFile(dir, 4096));
    qCInfo(lcSwitch) << "first line";
    EXPECT_EQ(modeOf(dir) & 0777, mode_t(0700));
    EXPECT_EQ(modeOf(dir + "/tavrolin.log") & 0777, mode_t(0600));
    EXPECT_TRUE(contentOf(dir + "/tavrolin.log").contains("info tavrolin.switch: first line"));

    // Well past two files' worth: the oldest lines are gone, the newest are kept.
    for (int i = 0; i < 200; ++i) {
        qCWarning(lcVault) << "line" << i;
    }
    Log::uninstallFile();
    qCInfo(lcSwitch) << "after uninstalling";

    const QByteArray current = contentOf(dir + "/tavrolin.log");
    const QByteArray previous = contentOf(dir + "/tavrolin.log.1");
    EXPECT_LE(current.size(), 4096);
    EXPECT_LE(previous.size(), 4096);
    EXPECT_GT(previous.size(), 3000);
    EXPECT_TRUE(current.contains("warning tavrolin.vault: line 199"));
    EXPECT_FALSE((current + previous).contains("first line"));
    EXPECT_FALSE(current.contains("after uninstalling"));
    EXPECT_EQ(modeOf(dir + "/tavrolin.log.1") & 0777, mode_t(0600));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);
}

TEST(LogFileTest, TheLogDirectoryIsThePlatformsPlaceForLogs)
{
    const QByteArray previous = qgetenv("XDG_STATE_HOME");
    qunsetenv("XDG_STATE_HOME");
#if TAVROLIN_PLATFORM_MACOS
    EXPECT_EQ(Platform::logDirectory("/Users/ann"), "/Users/ann/Library/Logs/Tavrolin");
#else
    EXPECT_EQ(Platform::logDirectory("/home/ann"), "/home/ann/.local/state/tavrolin");
    qputenv("XDG_STATE_HOME", "/var/state");
    EXPECT_EQ(Platform::logDirectory("/home/ann"), "/var/state/tavrolin");
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(Platform::logDirectory("/home/ann"), "/home/ann/.local/state/tavrolin");
#endif
    qputenv("XDG_STATE_HOME", previous);
}
