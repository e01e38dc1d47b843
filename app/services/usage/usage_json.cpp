#include "services/usage/usage_json.h"

#include "core/utils/jsonx.h"
#include "core/utils/local_time.h"

#include <QString>

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace UsageJson {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One parser per thread: parsers are not thread-safe and keep their buffers between lines.
simdjson::dom::parser &threadParser()
{
    thread_local simdjson::dom::parser parser;
    return parser;
}

// Numbers that simdjson refuses but JSON allows (beyond 64 bits or double range).
bool isNumberRefusal(simdjson::error_code error)
{
    return error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE;
}

// What a parsed document may point into besides the thread's parser.
struct ParseSpace {
    simdjson::padded_string text;
    std::optional<simdjson::dom::parser> deepParser;
};

// Parses one JSON text. data must be padded unless copy is true. Texts nested deeper than
// the parser's default limit get a parser of their own (n bytes nest at most n deep).
// Texts with numbers that simdjson refuses go through nlohmann, which reads them as
// doubles, and come back as its compact form, so every reader sees one kind of document;
// not the deep ones, whose re-encoding would recurse as deep as they nest.
std::optional<element> parse(const char *data, size_t size, bool copy, ParseSpace &space)
{
    element document;
    space.deepParser.reset();
    simdjson::error_code error = threadParser().parse(data, size, copy).get(document);
    if (error == simdjson::DEPTH_ERROR) {
        simdjson::dom::parser &deep = space.deepParser.emplace();
        error = deep.allocate(size, size);
        if (error) {
            return std::nullopt;
        }
        error = deep.parse(data, size, copy).get(document);
    }
    if (!error) {
        return document;
    }
    if (!isNumberRefusal(error) || space.deepParser) {
        return std::nullopt;
    }
    const auto decoded = JsonX::tryDecode(QByteArray::fromRawData(data, qsizetype(size)));
    if (!decoded) {
        return std::nullopt;
    }
    space.text = simdjson::padded_string(decoded->dump());
    if (threadParser().parse(space.text).get(document)) {
        return std::nullopt;
    }
    return document;
}

// The value of the last member named key (later duplicates win, as in every JSON map).
std::optional<element> lastMember(const object &map, std::string_view key)
{
    std::optional<element> found;
    for (const auto field : map) {
        if (field.key == key) {
            found = field.value;
        }
    }
    return found;
}

std::optional<object> asObject(const std::optional<element> &value)
{
    object map;
    if (!value || value->get_object().get(map)) {
        return std::nullopt;
    }
    return map;
}

std::optional<qint64> integerOfNumber(const element &value)
{
    switch (value.type()) {
    case element_type::INT64:
        return value.get_int64().value_unsafe();
    case element_type::UINT64:
        return std::nullopt; // above the signed range
    case element_type::DOUBLE:
        return roundToInteger(value.get_double().value_unsafe());
    default:
        return std::nullopt;
    }
}

// An integer as usage counts read it: numbers rounded, decimal texts parsed, else 0.
qint64 integerOf(const std::optional<element> &value)
{
    if (!value) {
        return 0;
    }
    if (value->type() == element_type::STRING) {
        return integerFromText(value->get_string().value_unsafe()).value_or(0);
    }
    return integerOfNumber(*value).value_or(0);
}

std::optional<double> numberOf(const element &value)
{
    switch (value.type()) {
    case element_type::INT64:
        return double(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(value.get_uint64().value_unsafe());
    case element_type::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    case element_type::STRING: {
        const std::string_view text = value.get_string().value_unsafe();
        return JsonX::doubleFromText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    default:
        return std::nullopt;
    }
}

std::optional<TokenEvent> tokenEventOf(const element &line)
{
    const auto map = asObject(line);
    if (!map) {
        return std::nullopt;
    }
    std::optional<element> timestamp;
    std::optional<element> providerData;
    for (const auto field : *map) {
        if (field.key == "timestamp") {
            timestamp = field.value;
        } else if (field.key == "providerData") {
            providerData = field.value;
        }
    }
    const auto provider = asObject(providerData);
    if (!provider) {
        return std::nullopt;
    }
    const auto rawUsage = asObject(lastMember(*provider, "rawUsage"));
    if (!rawUsage) {
        return std::nullopt;
    }
    const qint64 tokens = integerOf(lastMember(*rawUsage, "total_tokens"));
    const qint64 millis = integerOf(timestamp);
    if (tokens < 1 || millis < 1) {
        return std::nullopt;
    }
    const auto time = timeOfMillis(millis);
    if (!time) {
        return std::nullopt;
    }
    return TokenEvent{*time, tokens};
}

// Calls onLine for every non-empty line; a line ends at "\n", "\r" or "\r\n".
template <typename OnLine>
void forEachLine(const char *data, size_t size, OnLine onLine)
{
    const char *const end = data + size;
    const char *start = data;
    while (start < end) {
        const auto *newline = static_cast<const char *>(std::memchr(start, '\n', size_t(end - start)));
        const char *stop = newline != nullptr ? newline : end;
        // A carriage return ends a line too (alone or before the line feed).
        if (const auto *ret = static_cast<const char *>(std::memchr(start, '\r', size_t(stop - start)))) {
            stop = ret;
        }
        if (stop > start) {
            onLine(start, size_t(stop - start));
        }
        if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n') {
            ++stop;
        }
        start = stop + 1;
    }
}

} // namespace

std::optional<qint64> integerFromText(std::string_view text)
{
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // Only the Unicode white space around it can be non-ASCII; the digits never are.
        const QByteArray trimmed = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toUtf8();
        if (trimmed.size() == qsizetype(text.size())) {
            return std::nullopt;
        }
        return integerFromText(std::string_view(trimmed.constData(), size_t(trimmed.size())));
    }
    while (!text.empty() && isAsciiSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isAsciiSpace(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Accumulate toward the negative side, which holds one value more.
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value)) {
            return std::nullopt;
        }
    }
    if (negative) {
        return value;
    }
    if (value == std::numeric_limits<qint64>::min()) {
        return std::nullopt;
    }
    return -value;
}

std::optional<qint64> roundToInteger(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || rounded >= limit || rounded < -limit) {
        return std::nullopt;
    }
    return qint64(rounded);
}

std::optional<UsageTime> timeOfMillis(qint64 millis)
{
    if (millis > LocalTime::maxMillis || millis < -LocalTime::maxMillis) {
        return std::nullopt;
    }
    return millis * 1000;
}

std::vector<CreditEntry> creditEntries(std::string_view json)
{
    ParseSpace space;
    const auto document = parse(json.data(), json.size(), true, space);
    const auto map = document ? asObject(document) : std::nullopt;
    if (!map) {
        return {};
    }
    // A repeated key keeps its first position and takes its last value.
    std::vector<std::pair<std::string_view, element>> members;
    std::unordered_map<std::string_view, size_t> positions;
    for (const auto field : *map) {
        const auto [position, inserted] = positions.try_emplace(field.key, members.size());
        if (inserted) {
            members.emplace_back(field.key, field.value);
        } else {
            members[position->second].second = field.value;
        }
    }
    std::vector<CreditEntry> entries;
    entries.reserve(members.size());
    for (const auto &[key, value] : members) {
        if (const auto credits = numberOf(value)) {
            entries.push_back({std::string(key), *credits});
        }
    }
    return entries;
}

qint64 TokenLog::tokensSince(UsageTime start) const
{
    const auto first = std::lower_bound(sortedTimes.begin(), sortedTimes.end(), start);
    return first == sortedTimes.end() ? 0 : tokensFrom[size_t(first - sortedTimes.begin())];
}

std::shared_ptr<const TokenLog> TokenLog::withZone(const QByteArray &zone) const
{
    return fromEvents(events, zone);
}

std::shared_ptr<const TokenLog> TokenLog::fromEvents(std::vector<TokenEvent> events, const QByteArray &zone)
{
    auto log = std::make_shared<TokenLog>();
    log->zoneKey = zone;
    std::vector<TokenEvent> sorted = events;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TokenEvent &left, const TokenEvent &right) { return left.time < right.time; });
    log->sortedTimes.reserve(sorted.size());
    log->tokensFrom.resize(sorted.size());
    qint64 sum = 0;
    for (size_t index = sorted.size(); index-- > 0;) {
        sum = addWrapping(sum, sorted[index].tokens);
        log->tokensFrom[index] = sum;
    }
    LocalTime::DayCache &dayCache = LocalTime::DayCache::forThread(zone);
    for (const TokenEvent &event : sorted) {
        log->sortedTimes.push_back(event.time);
        const UsageTime day = dayCache.startOfDay(event.time);
        if (log->days.empty() || log->days.back().first != day) {
            log->days.emplace_back(day, 0);
        }
        log->days.back().second = addWrapping(log->days.back().second, event.tokens);
    }
    // Days of sorted times are ascending except around a repeated hour at midnight.
    std::sort(log->days.begin(), log->days.end());
    log->events = std::move(events);
    return log;
}

std::optional<std::vector<TokenEvent>> tokenEvents(const char *data, size_t size)
{
    if (!simdjson::validate_utf8(data, size)) {
        return std::nullopt;
    }
    std::vector<TokenEvent> events;
    ParseSpace space;
    forEachLine(data, size, [&](const char *line, size_t length) {
        if (const auto document = parse(line, length, false, space)) {
            if (const auto event = tokenEventOf(*document)) {
                events.push_back(*event);
            }
        }
    });
    return events;
}

std::optional<AuditEntries> auditEntries(const char *data, size_t size)
{
    if (!simdjson::validate_utf8(data, size)) {
        return std::nullopt;
    }
    AuditEntries entries;
    ParseSpace space;
    forEachLine(data, size, [&](const char *line, size_t length) {
        const auto document = parse(line, length, false, space);
        const auto map = document ? asObject(document) : std::nullopt;
        if (!map) {
            return;
        }
        std::optional<element> requestId;
        std::optional<element> timestamp;
        for (const auto field : *map) {
            if (field.key == "requestId") {
                requestId = field.value;
            } else if (field.key == "timestamp") {
                timestamp = field.value;
            }
        }
        // An id that is not text cannot name a request.
        if (!requestId || requestId->type() != element_type::STRING || !timestamp) {
            return;
        }
        const auto millis = integerOfNumber(*timestamp);
        const auto time = millis && *millis > 0 ? timeOfMillis(*millis) : std::nullopt;
        if (!time) {
            return;
        }
        const std::string_view id = requestId->get_string().value_unsafe();
        entries.entries.push_back({entries.ids.size(), id.size(), *time});
        entries.ids.append(id);
    });
    return entries;
}

} // namespace UsageJson
