#include "core/utils/file_perm.h"

#include <QFile>

#include <sys/stat.h>

namespace {

void changeMode(const QString &path, mode_t mode)
{
    // chmod(2) has the effect of /bin/chmod without a child process per write.
    (void)::chmod(QFile::encodeName(path).constData(), mode);
}

} // namespace

namespace FilePerm {

void restrictFile(const QString &path)
{
    changeMode(path, 0600);
}

void restrictDir(const QString &path)
{
    changeMode(path, 0700);
}

} // namespace FilePerm
