#include "platform/bundle_version.h"

// No bundle to read: the version the build was configured with.
VersionInfo bundleVersionInfo()
{
    return {QStringLiteral(TAVROLIN_HOST_VERSION), QStringLiteral(TAVROLIN_HOST_BUILD_NUMBER)};
}
