#include "core/errors.h"
#include "core/utils/atomic_file.h"
#include "temp_home.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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

TEST(AtomicFileTest, ANamedTemporaryFileIsUsedAndNeverLeftBehindAndTheTargetCanBeLeftAlone)
{
    TempHome home;
    const QString target = home.file("snapshot.json");
    writeAtomic(target, "new", {target + ".tmp", false});
    EXPECT_EQ(home.read("snapshot.json"), "new");
    EXPECT_FALSE(QFile::exists(target + ".tmp"));

    // A stale temporary file from a crash is overwritten, and a failure removes it too.
    home.write("snapshot.json.tmp", "stale and much longer than the new content");
    writeAtomic(target, "newer", {target + ".tmp", false});
    EXPECT_EQ(home.read("snapshot.json"), "newer");
    EXPECT_FALSE(QFile::exists(target + ".tmp"));
    EXPECT_THROW(writeAtomic(home.file("missing/file"), "x", {target + ".tmp", false}), FileSystemError);
    EXPECT_FALSE(QFile::exists(target + ".tmp"));

    // Without moving the target aside, a refused rename is a failure that changes nothing.
    QDir().mkpath(target + "-dir/occupied");
    EXPECT_THROW(writeAtomic(target + "-dir", "x", {target + ".tmp", false}), FileSystemError);
    EXPECT_TRUE(QFileInfo(target + "-dir/occupied").isDir());
    EXPECT_FALSE(QFile::exists(target + ".tmp"));
}

TEST(AtomicFileTest, WritingInPlaceKeepsTheFileButNotItsWiderMode)
{
    TempHome home;
    const QString path = home.write("auth/document.info", "old content, longer than the new");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const auto inodeOf = [](const QString &file) {
        struct stat status {};
        return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : ino_t{0};
    };
    const ino_t inode = inodeOf(path);

    writeInPlace(path, "new");
    EXPECT_EQ(home.read("auth/document.info"), "new");
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_EQ(modeOf(path), 0600u);

    writeInPlace(home.file("fresh/dir/file"), "made");
    EXPECT_EQ(home.read("fresh/dir/file"), "made");
    EXPECT_EQ(modeOf(home.file("fresh/dir/file")), 0600u);
}
