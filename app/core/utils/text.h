#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Strict UTF-8: any malformed sequence gives none instead of replacement characters.
std::optional<QString> decodeUtf8Strict(const QByteArray &bytes);
