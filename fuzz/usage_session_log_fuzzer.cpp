// UsageJson::tokenEvents (session-log content) against the plain line-by-line rule, and
// the summed log built from its events.
#include "fuzz_support.h"
#include "usage_reference.h"

#include <simdjson.h>

namespace {

std::string describe(const std::optional<std::vector<UsageJson::TokenEvent>> &events)
{
    if (!events) {
        return "none\n";
    }
    std::string text;
    for (const auto &event : *events) {
        text += std::to_string(event.time) + ": " + std::to_string(event.tokens) + "\n";
    }
    return text;
}

bool sameEvents(const std::optional<std::vector<UsageJson::TokenEvent>> &left,
                const std::optional<std::vector<UsageJson::TokenEvent>> &right)
{
    if (left.has_value() != right.has_value()) {
        return false;
    }
    return !left || std::equal(left->begin(), left->end(), right->begin(), right->end(),
                               [](const auto &a, const auto &b) { return a.time == b.time && a.tokens == b.tokens; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader may look past the end by the parser's padding.
    std::vector<char> padded(size + simdjson::SIMDJSON_PADDING, '\0');
    std::copy(data, data + size, padded.begin());
    const auto events = UsageJson::tokenEvents(padded.data(), size);
    const auto expected = UsageReference::tokenEvents(Fuzz::view(data, size));
    FUZZ_CHECK(sameEvents(events, expected), describe(events) + "expected:\n" + describe(expected));
    if (!events) {
        return 0;
    }
    const auto log = UsageJson::TokenLog::fromEvents(*events, QByteArrayLiteral("UTC"));
    qint64 total = 0;
    for (const auto &event : *events) {
        total = UsageJson::addWrapping(total, event.tokens);
    }
    FUZZ_CHECK(log->tokensSince(std::numeric_limits<UsageTime>::min()) == total, describe(events));
    qint64 byDay = 0;
    for (const auto &[day, tokens] : log->days) {
        byDay = UsageJson::addWrapping(byDay, tokens);
    }
    FUZZ_CHECK(byDay == total, describe(events));
    return 0;
}
