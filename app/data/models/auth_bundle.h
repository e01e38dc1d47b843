#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// One captured WorkBuddy login state: relative path -> base64 content, in capture order.
struct AuthBundle {
    using Files = std::vector<std::pair<QString, QString>>;

    QString uid;
    qint64 capturedAt = 0;
    Files files;

    static bool isSafeUid(const QString &uid);
    static bool isSafeRelativePath(const QString &path);
    // Never fails: anything that is not a valid bundle gives none.
    static std::optional<AuthBundle> tryDecode(const QByteArray &utf8);

    [[nodiscard]] bool isValid() const;
    [[nodiscard]] QByteArray encode() const;

    bool operator==(const AuthBundle &) const = default;
};

// Strict standard base64: alphabet, length a multiple of 4, padding only at the end.
std::optional<QByteArray> decodeStrictBase64(const QByteArray &text);
