// The "domain" normalizers: the answer is the default host or the trimmed input, never
// anything else; normalizing twice changes nothing; documents fall back to the default.
#include "fuzz_support.h"

#include "data/workbuddy/workbuddy_domain.h"

namespace {

void check(const QString &value, const QString &defaultHost)
{
    const QString normalized = WorkBuddyDomain::normalize(value, defaultHost);
    FUZZ_CHECK(normalized == defaultHost || normalized == value.trimmed(), Fuzz::quoted(value));
    FUZZ_CHECK(WorkBuddyDomain::normalize(normalized, defaultHost) == normalized, Fuzz::quoted(value));
    // Surrounding white space never changes the answer.
    FUZZ_CHECK(WorkBuddyDomain::normalize(QStringLiteral(" \t") + value + QStringLiteral("\n "), defaultHost) ==
                   normalized,
               Fuzz::quoted(value));

    const Json asJson(value.toStdString());
    const QString forDocument = WorkBuddyDomain::normalizeForDocument(&asJson, defaultHost);
    FUZZ_CHECK(forDocument == (value.trimmed().isEmpty() ? defaultHost : normalized), Fuzz::quoted(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString defaultHost = WorkBuddyDomain::hostOf(WorkBuddyDomain::defaultBaseUrl());
    const QString value = QString::fromUtf8(Fuzz::bytes(data, size));
    check(value, defaultHost);
    // The default host, spelled in any letter case and with or without a scheme, is itself.
    FUZZ_CHECK(WorkBuddyDomain::normalize(defaultHost.toUpper(), defaultHost) == defaultHost, "upper case");
    FUZZ_CHECK(WorkBuddyDomain::normalize(QStringLiteral("HTTPS://") + defaultHost, defaultHost) == defaultHost,
               "scheme");

    for (const Json &other : {Json(nullptr), Json(1), Json(true), Json::object(), Json::array()}) {
        FUZZ_CHECK(WorkBuddyDomain::normalizeForDocument(&other, defaultHost) == defaultHost, other.dump());
    }
    FUZZ_CHECK(WorkBuddyDomain::normalizeForDocument(nullptr, defaultHost) == defaultHost, "absent");
    return 0;
}
