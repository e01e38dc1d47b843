#include "host_window.h"
#include "platform/bundle_version.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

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
