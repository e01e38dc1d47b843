#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

// Tolerant readers for JSON written by others: they never fail on an unexpected type.
// A null pointer stands for a missing member and reads like JSON null.
namespace JsonX {

using StringMap = std::vector<std::pair<QString, QString>>;

// Strict UTF-8 JSON; throws std::exception on bad input.
Json decode(const QByteArray &utf8);
std::optional<Json> tryDecode(const QByteArray &utf8) noexcept;
// The same tree as decode, for texts with strings of megabytes (a login state's files):
// long plain strings are lifted out of the text before parsing and put into the tree
// afterwards, instead of going through the parser character by character and once more
// as a copy. Works inside utf8's buffer, so move the text in.
Json decodeLarge(QByteArray utf8, qsizetype liftedLength = 1024);
QByteArray encodeCompact(const Json &value);
// Two-space indentation, ": " between key and value, non-ASCII unescaped.
QByteArray encodePretty(const Json &value);

// Shortest round-trip text that always shows a fraction or an exponent (100.0).
QString numberText(double value);
// A decimal number, or the words NaN and Infinity with an optional sign.
std::optional<double> doubleFromText(const QString &text);

std::optional<QString> strOrNull(const Json *value);
std::optional<QString> strOrNull(const Json &value);
QString str(const Json *value);
QString str(const Json &value);
// A JSON number, or a text holding a decimal number (doubleFromText); none for anything else.
std::optional<double> numberOrNull(const Json *value);
std::optional<qint64> intOrNull(const Json *value);
std::optional<qint64> intOrNull(const Json &value);
qint64 intOf(const Json *value, qint64 fallback = 0);
qint64 intOf(const Json &value, qint64 fallback = 0);
const Json *mapOrNull(const Json *value);
// The value itself when it is an object, otherwise a shared empty object.
const Json &mapOf(const Json *value);
const Json &mapOf(const Json &value);
StringMap stringMapOf(const Json *value);
StringMap stringMapOf(const Json &value);
const Json &listOf(const Json *value);
const Json &listOf(const Json &value);
// Walks a dotted path through nested objects; null when a step is missing or not an object.
const Json *path(const Json &value, const QString &dottedPath);
std::optional<QString> strPath(const Json &value, const QString &dottedPath);
// The member key of an object, or null when absent or value is not an object.
const Json *member(const Json &value, const char *key);

} // namespace JsonX
