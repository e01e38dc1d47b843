#pragma once

#include <QString>

// The two version texts the window shows; each is empty when unknown.
struct VersionInfo {
    QString version;
    QString build;
};

// On macOS the main bundle's CFBundleShortVersionString and CFBundleVersion; elsewhere the
// compiled-in project version and build number (host/platform/<platform>/bundle_version.cpp).
VersionInfo bundleVersionInfo();
