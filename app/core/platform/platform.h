#pragma once

// What differs between macOS, where Tavrolin runs for its users, and Linux, where it is
// developed and tested. One implementation per platform (macos/platform.cpp,
// linux/platform.cpp) is chosen by the build; no other file asks which platform it is on.

#include "core/platform/process_runner.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace Platform {

// Flushes an open file's data to the disk itself, past the drive's own cache where the
// system offers that. 0 on success, -1 with errno set otherwise.
int syncToDisk(int fd);

// A file status's times of last modification and of last status change.
const struct timespec &modifiedTime(const struct stat &status);
const struct timespec &changedTime(const struct stat &status);

// open(2) flags for a folder that is only used to look up its files (openat, fstatat).
int folderLookupFlags();

// The program that opens a web address in the user's browser.
QString urlOpener();

// How the system's "reduce motion" setting is read: a program, its arguments, and the
// answer that means "reduce".
struct SettingQuery {
    QString program;
    QStringList arguments;
    QString reduceValue;
};
SettingQuery reduceMotionQuery();

// Hands back to the system the memory the allocator keeps after it was freed: start-up's
// passing work (shader compilation, font loading, the first layout) leaves much of it.
void releaseFreedMemory();

// The place for the application's logs below home.
QString logDirectory(const QString &home);

// The user of the process at the other end of a connected local socket; none when the
// system cannot tell.
std::optional<uid_t> peerUserId(int socketDescriptor);

// A program to run and its arguments.
struct ToolCall {
    QString program;
    QStringList arguments;
};

// The pgrep/pkill arguments that pick out the current user's own WorkBuddy and nothing else:
// on macOS every process of this user whose command line names a WorkBuddy bundle, on Linux
// only this user's processes of the bundle's own program (the stand-in below this HOME).
// None when nothing can match (no bundle on Linux).
std::optional<QStringList> workBuddyProcessMatch(const std::optional<QString> &bundlePath);

// How WorkBuddy is asked to quit, given the processes that match. macOS sends the quit Apple
// event (it reaches the app of this user's session only); Linux sends SIGTERM to them.
ToolCall politeQuitCommand(const QStringList &match);

// Runs one of the tools that control WorkBuddy, asked for as on macOS (/usr/bin/open,
// /usr/bin/osascript, /usr/bin/pgrep, /usr/bin/pkill). macOS runs them as they are; Linux
// starts a bundle's program itself and opens an address with xdg-open.
QCoro::Task<ProcessOutput> runWorkBuddyTool(QString program, QStringList arguments);

} // namespace Platform
