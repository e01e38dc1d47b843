#include "core/errors.h"
#include "core/platform/macos_paths.h"
#include "temp_home.h"
#include "run_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(MacOSPathsTest, DerivesVaultAndWorkBuddyRootFromHome)
{
    const MacOSPaths paths("/Users/me");
    EXPECT_EQ(paths.appSupportDir(), "/Users/me/Library/Application Support/Tavrolin");
    EXPECT_EQ(paths.workbuddyRoot(), "/Users/me/.workbuddy");
    EXPECT_EQ(MacOSPaths("/Users/me/").workbuddyRoot(), "/Users/me/.workbuddy");
    EXPECT_EQ(MacOSPaths("").locateWorkBuddyApp(), std::nullopt);
}

TEST(MacOSPathsTest, LocatesTheAppInOrderAndIgnoresNonDirectories)
{
    TempHome home;
    const MacOSPaths paths = home.paths();
    const QString system = home.file("SystemApplications/WorkBuddy.app");
    const QString user = home.file("Applications/WorkBuddy.app");
    const QString nested = home.file("SystemApplications/WorkBuddy/WorkBuddy.app");

    EXPECT_EQ(paths.locateWorkBuddyApp(), std::nullopt);
    home.write("Applications/WorkBuddy.app", "a file is not a bundle");
    EXPECT_EQ(paths.locateWorkBuddyApp(), std::nullopt);
    QDir().mkpath(nested);
    EXPECT_EQ(paths.locateWorkBuddyApp(), nested);
    QFile::remove(user);
    QDir().mkpath(user);
    EXPECT_EQ(paths.locateWorkBuddyApp(), user);
    QDir().mkpath(system);
    EXPECT_EQ(paths.locateWorkBuddyApp(), system);
}

TEST(MacOSPathsTest, AFailingExistenceCheckRaises)
{
    TempHome home;
    // A link to itself makes the check fail with "too many levels of symbolic links", even for root.
    ASSERT_TRUE(QFile::link(home.file("SystemApplications"), home.file("SystemApplications")));
    try {
        (void)home.paths().locateWorkBuddyApp();
        FAIL() << "no error";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.text(),
                  QStringLiteral("FileSystemException: Exists failed, path = '%1' (OS Error: %2, errno = %3)")
                      .arg(home.file("SystemApplications/WorkBuddy.app"), QString::fromLocal8Bit(std::strerror(ELOOP)))
                      .arg(ELOOP));
    }
}
