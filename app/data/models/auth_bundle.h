#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// One captured WorkBuddy login state: relative path -> file bytes, in capture order. Its
// stored form is JSON with each file's bytes as base64.
struct AuthBundle {
    using Files = std::vector<std::pair<QString, QByteArray>>;

    QString uid;
    qint64 capturedAt = 0;
    Files files;

    static bool isSafeUid(const QString &uid);
    static bool isSafeRelativePath(const QString &path);
    // Never fails: anything that is not a valid bundle gives none. Takes the text by value
    // so that a caller who moves it in frees it before the files are decoded.
    static std::optional<AuthBundle> tryDecode(QByteArray utf8);

    [[nodiscard]] bool isValid() const;
    // Written straight from the file bytes, without a JSON tree of the whole login state.
    [[nodiscard]] QByteArray encode() const;

    bool operator==(const AuthBundle &) const = default;
};
