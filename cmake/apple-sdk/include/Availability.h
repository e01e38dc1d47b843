#pragma once

// The SDK's <Availability.h> for the Apple-target parse: the macOS versions by name, the
// deployment target as the compiler has it from -target x86_64-apple-macos<version>, and the
// SDK the parse stands for (macOS 13, the SDK of the Xcode that Qt 6.4 is built with).

#define __MAC_10_9 1090
#define __MAC_10_10 101000
#define __MAC_10_11 101100
#define __MAC_10_12 101200
#define __MAC_10_13 101300
#define __MAC_10_14 101400
#define __MAC_10_15 101500
#define __MAC_10_16 101600
#define __MAC_11_0 110000
#define __MAC_11_3 110300
#define __MAC_12_0 120000
#define __MAC_12_3 120300
#define __MAC_13_0 130000
#define __MAC_NA 9999

#define __IPHONE_NA 99999
#define __TVOS_NA 99999
#define __WATCHOS_NA 99999

#ifndef __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
#error "Availability.h: parse with -target <arch>-apple-macos<version>"
#endif
#define __MAC_OS_X_VERSION_MIN_REQUIRED __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
#define __MAC_OS_X_VERSION_MAX_ALLOWED __MAC_13_0
