#include "core/errors.h"
#include "core/utils/atomic_file.h"
#include "temp_home.h"
#include "run_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList strayFiles(const QString &directory)
{
    return QDir(directory).entryList({"*.part", "*.backup"}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

TEST(AtomicFileTest, CreatesAndReplacesWithOwnerOnlyModeAndNoStrayFiles)
{
    TempHome home;
    const QString target = home.file("index.json");
    writeAtomic(target, "first");
    EXPECT_EQ(home.read("index.json"), "first");
    EXPECT_EQ(modeOf(target), 0600u);

    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    writeAtomic(target, "second, longer than the first");
    EXPECT_EQ(home.read("index.json"), "second, longer than the first");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(strayFiles(home.path()), QStringList());
}

TEST(AtomicFileTest, FallsBackToMovingTheTargetAsideWhenTheRenameIsRefused)
{
    TempHome home;
    // Renaming a file onto a directory fails; the target is moved aside and the retry succeeds.
    const QString target = home.file("target");
    QDir().mkpath(target);
    writeAtomic(target, "replaced");
    EXPECT_EQ(home.read("target"), "replaced");
    EXPECT_EQ(strayFiles(home.path()), QStringList());
}

TEST(AtomicFileTest, FailureLeavesTheOldContentAndNoTemporaryFile)
{
    TempHome home;
    const QString target = home.file("keep");
    writeAtomic(target, "old");
    // The directory is gone: the temporary file cannot even be created.
    EXPECT_THROW(writeAtomic(home.file("missing/dir/file"), "x"), FileSystemError);
    EXPECT_EQ(home.read("keep"), "old");
    EXPECT_EQ(strayFiles(home.path()), QStringList());
}
