#include "core/platform/workbuddy_tools.h"

#include "core/platform/platform.h"
#include "core/utils/fs.h"

#include <QFileInfo>

QString bundleExecutable(const QString &bundlePath)
{
    QString bundle = bundlePath;
    while (bundle.size() > 1 && bundle.endsWith(u'/')) {
        bundle.chop(1);
    }
    const QString name = QFileInfo(bundle).completeBaseName();
    return Fs::join({bundle, QStringLiteral("Contents"), QStringLiteral("MacOS"), name});
}

WorkBuddyProcess defaultWorkBuddyProcess()
{
    return &Platform::runWorkBuddyTool;
}
