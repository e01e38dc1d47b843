#pragma once

// WorkBuddy login states shaped like real ones, for the stand-in, tests, benchmarks and the
// demo: a Chromium-style "Cookies" SQLite database and a "Local Storage/leveldb" folder,
// hundreds of KB to hundreds of MB, with content that differs per account.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// Sizes in bytes of a generated login state.
struct LoginStateShape {
    // The Cookies database grows by whole rows until it reaches at least this size.
    qint64 cookiesBytes = 0;
    // Every file below "Local Storage/leveldb" together.
    qint64 localStorageBytes = 0;
    // The biggest of those files (a .ldb table), included in localStorageBytes.
    qint64 largestFileBytes = 0;

    // 64 KiB of Cookies and 256 KiB of Local Storage: quick to write in any test.
    static LoginStateShape small();
    // 1 MiB of Cookies and 30 MiB of Local Storage, one .ldb of 21 MiB.
    static LoginStateShape realistic();
    // Cookies and Local Storage of about `bytes` together (at least 1 MiB), half of the
    // Local Storage in one .ldb and the rest spread over the others.
    static LoginStateShape ofTotal(qint64 bytes);

    [[nodiscard]] qint64 totalBytes() const { return cookiesBytes + localStorageBytes; }
};

// Host and name of the cookie whose value is the signed-in account's uid.
inline constexpr char loginStateUidCookieHost[] = ".workbuddy.example";
inline constexpr char loginStateUidCookieName[] = "uid";

// Replaces "Cookies" and "Local Storage" in sessionDir with a login state of the given
// shape signed in as uid: the same bytes for the same uid and shape. The leveldb folder
// also gets an empty LOCK file, as a running WorkBuddy leaves it. Throws
// std::runtime_error when something cannot be written.
void writeRealisticLoginState(const QString &sessionDir, const QString &uid,
                              const LoginStateShape &shape = LoginStateShape::realistic());

// The uid cookie's value in a Cookies database (opened read-only), or in the plain-text form
// "uid=<uid>" older fixtures write; none when the file is missing or names no account.
std::optional<QString> cookiesUid(const QString &cookiesPath);

// Relative path and bytes of each file of a login state, as a capture reads them.
using LoginStateFiles = std::vector<std::pair<QString, QByteArray>>;

// Every file below sessionDir but LOCK files, sorted by relative path.
LoginStateFiles readLoginState(const QString &sessionDir);
// A login state of the given shape, generated in a temporary folder and read back.
LoginStateFiles generatedLoginState(const QString &uid, const LoginStateShape &shape);
