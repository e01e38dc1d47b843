#pragma once

// The usage readers' rules written out plainly over the general JSON library, to hold the
// fast simdjson readers of UsageJson against.
#include "core/utils/jsonx.h"
#include "core/utils/text.h"
#include "services/usage/usage_json.h"

#include <QRegularExpression>

#include <simdjson.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace UsageReference {

// The readers' one limit: a text nested deeper than simdjson's default depth that also
// holds a number simdjson refuses (beyond 64 bits or the double range) is unreadable.
inline bool deepWithRefusedNumber(std::string_view text)
{
    const simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    if (parser.parse(padded).get(document) != simdjson::DEPTH_ERROR) {
        return false;
    }
    simdjson::dom::parser deep;
    if (deep.allocate(text.size(), text.size())) {
        return true;
    }
    const auto error = deep.parse(padded).get(document);
    return error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE;
}

// A finite number, or a text holding a number; none for anything else.
inline std::optional<double> number(const Json &value)
{
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (value.is_string()) {
        return JsonX::doubleFromText(QString::fromStdString(value.get<std::string>()));
    }
    return std::nullopt;
}

// An integer; another number rounded half away from zero; a decimal text; otherwise 0.
inline qint64 integer(const Json *value)
{
    if (value == nullptr) {
        return 0;
    }
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        return value->get<qint64>();
    }
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<quint64>();
        return unsignedValue <= quint64(std::numeric_limits<qint64>::max()) ? qint64(unsignedValue) : 0;
    }
    if (value->is_number_float()) {
        return UsageJson::roundToInteger(value->get<double>()).value_or(0);
    }
    if (value->is_string()) {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
        bool ok = false;
        const qint64 parsed = decimal.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        return ok ? parsed : 0;
    }
    return 0;
}

inline std::vector<UsageJson::CreditEntry> creditEntries(std::string_view text)
{
    std::vector<UsageJson::CreditEntry> entries;
    const auto document = JsonX::tryDecode(QByteArray(text.data(), qsizetype(text.size())));
    if (!document || !document->is_object() || deepWithRefusedNumber(text)) {
        return entries;
    }
    for (const auto &[key, value] : document->items()) {
        if (const auto credits = number(value)) {
            entries.push_back({key, *credits});
        }
    }
    return entries;
}

// Lines end at "\n", "\r" or "\r\n"; empty lines are skipped.
inline void forEachLine(std::string_view text, const std::function<void(std::string_view)> &onLine)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t stop = text.find_first_of("\r\n", start);
        const size_t end = stop == std::string_view::npos ? text.size() : stop;
        if (end > start) {
            onLine(text.substr(start, end - start));
        }
        if (end == text.size()) {
            break;
        }
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
}

inline const Json *member(const Json &object, const char *key)
{
    return JsonX::member(object, key);
}

inline std::optional<std::vector<UsageJson::TokenEvent>> tokenEvents(std::string_view text)
{
    if (!decodeUtf8Strict(QByteArray(text.data(), qsizetype(text.size())))) {
        return std::nullopt;
    }
    std::vector<UsageJson::TokenEvent> events;
    forEachLine(text, [&events](std::string_view line) {
        const auto document = JsonX::tryDecode(QByteArray(line.data(), qsizetype(line.size())));
        if (!document || !document->is_object() || deepWithRefusedNumber(line)) {
            return;
        }
        const Json *provider = member(*document, "providerData");
        const Json *rawUsage = provider != nullptr ? member(*provider, "rawUsage") : nullptr;
        if (rawUsage == nullptr || !rawUsage->is_object()) {
            return;
        }
        const qint64 tokens = integer(member(*rawUsage, "total_tokens"));
        const qint64 millis = integer(member(*document, "timestamp"));
        if (tokens < 1 || millis < 1) {
            return;
        }
        if (const auto time = UsageJson::timeOfMillis(millis)) {
            events.push_back({*time, tokens});
        }
    });
    return events;
}

struct AuditLine {
    std::string requestId;
    UsageTime time = 0;
    bool operator==(const AuditLine &) const = default;
};

inline std::optional<std::vector<AuditLine>> auditLines(std::string_view text)
{
    if (!decodeUtf8Strict(QByteArray(text.data(), qsizetype(text.size())))) {
        return std::nullopt;
    }
    std::vector<AuditLine> lines;
    forEachLine(text, [&lines](std::string_view line) {
        const auto document = JsonX::tryDecode(QByteArray(line.data(), qsizetype(line.size())));
        if (!document || !document->is_object() || deepWithRefusedNumber(line)) {
            return;
        }
        const Json *requestId = member(*document, "requestId");
        const Json *timestamp = member(*document, "timestamp");
        if (requestId == nullptr || !requestId->is_string() || timestamp == nullptr || !timestamp->is_number()) {
            return;
        }
        const qint64 millis = integer(timestamp);
        if (millis <= 0) {
            return;
        }
        if (const auto time = UsageJson::timeOfMillis(millis)) {
            lines.push_back({requestId->get<std::string>(), *time});
        }
    });
    return lines;
}

} // namespace UsageReference
