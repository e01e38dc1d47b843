// WorkBuddyUsageService::uuidV7Time on any request id against the plain rule: hyphens
// removed, 32 hex digits with the version digit 7, a 48-bit time from 2020 to a day ahead.
#include "fuzz_support.h"

#include "services/usage/workbuddy_usage_service.h"

#include <QRegularExpression>

#include <cstring>

namespace {

std::optional<UsageTime> expectedTime(std::string_view id, UsageTime now)
{
    static const QRegularExpression version7(QStringLiteral("^[0-9a-fA-F]{12}7[0-9a-fA-F]{19}\\z"));
    QString digits = QString::fromLatin1(id.data(), qsizetype(id.size()));
    digits.remove(u'-');
    // Latin-1 keeps one character per byte, so no byte outside ASCII can pass as a digit.
    if (!version7.match(digits).hasMatch()) {
        return std::nullopt;
    }
    const qint64 millis = digits.left(12).toLongLong(nullptr, 16);
    const qint64 nowMillis = now >= 0 ? now / 1000 : -((-now + 999) / 1000); // toward negative infinity
    if (millis < 1577836800000 || millis > nowMillis + 86400000) {
        return std::nullopt;
    }
    return millis * 1000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(qint64)) {
        return 0;
    }
    // The first bytes choose "now" (microseconds); the rest is the id.
    qint64 now = 0;
    std::memcpy(&now, data, sizeof now);
    now %= qint64(1) << 52;
    const std::string_view id = Fuzz::view(data + sizeof now, size - sizeof now);
    const auto time = WorkBuddyUsageService::uuidV7Time(id, now);
    const auto expected = expectedTime(id, now);
    FUZZ_CHECK(time == expected, std::string(id) + " at " + std::to_string(now));
    // A fixed recent "now" as the service uses it.
    const UsageTime recent = 1'780'000'000'000'000;
    FUZZ_CHECK(WorkBuddyUsageService::uuidV7Time(id, recent) == expectedTime(id, recent), std::string(id));
    return 0;
}
