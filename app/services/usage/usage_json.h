#pragma once

#include "data/models/usage_statistics.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Readers of the JSON that WorkBuddy writes for usage: credit_json values, session-log
// lines and audit-log lines. Built for throughput (the logs are large and reread often).
namespace UsageJson {

// A decimal integer with optional sign and surrounding white space; none when it does not
// parse or does not fit 64 bits.
std::optional<qint64> integerFromText(std::string_view text);
// The nearest integer, halves away from zero; none when not finite or out of range.
std::optional<qint64> roundToInteger(double value);
// A millisecond time stamp as an instant; none outside the representable range.
std::optional<UsageTime> timeOfMillis(qint64 millis);

struct CreditEntry {
    std::string requestId;
    double credits = 0.0;
};

// The request id to credits entries of a credit_json text, in the object's order; entries
// whose value is not a number (or a text holding one) are left out. Text that is not a
// JSON object gives no entries.
std::vector<CreditEntry> creditEntries(std::string_view json);

struct TokenEvent {
    UsageTime time = 0;
    qint64 tokens = 0;
};

// One session log parsed for tokens, with what a build needs to add it up quickly.
struct TokenLog {
    std::vector<TokenEvent> events; // in line order
    // Event times ascending and, at the same index, the sum of tokens from there to the end.
    std::vector<UsageTime> sortedTimes;
    std::vector<qint64> tokensFrom;
    // Tokens per local day (day key ascending) under the zone rules named by zoneKey.
    std::vector<std::pair<UsageTime, qint64>> days;
    QByteArray zoneKey;

    // Tokens of the events at or after start.
    [[nodiscard]] qint64 tokensSince(UsageTime start) const;
    // The same log with its days recomputed under the current zone rules.
    [[nodiscard]] std::shared_ptr<const TokenLog> withZone(const QByteArray &zoneKey) const;

    static std::shared_ptr<const TokenLog> fromEvents(std::vector<TokenEvent> events, const QByteArray &zoneKey);
};

// Token events of a session log's content; none when the bytes are not valid UTF-8.
// data must stay readable for simdjson::SIMDJSON_PADDING bytes past size.
std::optional<std::vector<TokenEvent>> tokenEvents(const char *data, size_t size);

// The lines of an audit log that name a request (a text id) with a time stamp above 0, in
// line order; the ids lie back to back in one buffer.
struct AuditEntries {
    struct Entry {
        size_t offset = 0;
        size_t length = 0;
        UsageTime time = 0;
    };
    std::string ids;
    std::vector<Entry> entries;

    [[nodiscard]] std::string_view idOf(const Entry &entry) const { return {ids.data() + entry.offset, entry.length}; }
};
// None when the bytes are not valid UTF-8. Same padding rule as tokenEvents.
std::optional<AuditEntries> auditEntries(const char *data, size_t size);

// Wrap-around addition: token sums of absurd inputs must not be undefined behaviour.
inline qint64 addWrapping(qint64 left, qint64 right)
{
    return qint64(quint64(left) + quint64(right));
}

} // namespace UsageJson
