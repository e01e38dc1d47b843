// WorkBuddyCreditsService::parse on any JSON object: it gives credits or the documented
// protocol failure, nothing else, and its sum and edition follow the package rules.
#include "fuzz_support.h"

#include "services/web/workbuddy_credits_service.h"

#include <cmath>
#include <cstring>

namespace {

const Json *memberOrNull(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || object.at(key).is_null()) {
        return nullptr;
    }
    return &object.at(key);
}

const Json &summaryOf(const Json &response)
{
    static const Json empty = Json::object();
    const Json *data = memberOrNull(response, "data");
    if (data == nullptr || !data->is_object()) {
        return empty;
    }
    const Json *inner = memberOrNull(*data, "data");
    return inner != nullptr && inner->is_object() ? *inner : *data;
}

std::optional<double> numberOf(const Json *value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    if (value->is_string()) {
        return JsonX::doubleFromText(QString::fromStdString(value->get<std::string>()));
    }
    return std::nullopt;
}

bool sameNumber(double left, double right)
{
    return (std::isnan(left) && std::isnan(right)) || left == right;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto response = JsonX::tryDecode(Fuzz::bytes(data, size));
    if (!response || !response->is_object()) {
        return 0;
    }
    const Json &summary = summaryOf(*response);
    const Json *packages = memberOrNull(summary, "Packages");
    if (packages == nullptr) {
        packages = memberOrNull(summary, "packages");
    }

    std::optional<WorkBuddyCredits> credits;
    try {
        credits = WorkBuddyCreditsService::parse(*response);
    } catch (const WorkBuddyCreditsException &error) {
        FUZZ_CHECK(error.kind() == WorkBuddyCreditsErrorKind::protocol &&
                       error.message() == QStringLiteral("积分服务返回中没有账号额度。"),
                   error.text().toStdString());
        FUZZ_CHECK(packages == nullptr || !packages->is_array(), response->dump());
        return 0;
    }
    FUZZ_CHECK(packages != nullptr && packages->is_array(), response->dump());

    double expected = 0.0;
    for (const Json &package : *packages) {
        if (!package.is_object()) {
            continue;
        }
        for (const char *key : {"CycleRemainCapacity", "cycleRemainCapacity", "CycleCapacityRemainPrecise",
                                "CapacityRemainPrecise", "CapacityRemain"}) {
            if (const auto value = numberOf(package.contains(key) ? &package.at(key) : nullptr)) {
                expected += *value;
                break;
            }
        }
    }
    FUZZ_CHECK(sameNumber(credits->remaining, expected), response->dump());

    const Json *code = memberOrNull(summary, "SubscriptionPackageCode");
    if (code == nullptr) {
        code = memberOrNull(summary, "subscriptionPackageCode");
    }
    const QString codeText = JsonX::str(code);
    const auto paid = [&summary](const char *key) {
        return summary.contains(key) && summary.at(key).is_boolean() && summary.at(key).get<bool>();
    };
    QString edition = QStringLiteral("free");
    if (codeText == u"TCACA_code_023_4xbGhMrE6q") {
        edition = QStringLiteral("youth");
    } else if (codeText == u"TCACA_code_026_BaESVICNoi") {
        edition = QStringLiteral("advanced");
    } else if (codeText == u"TCACA_code_027_0FCGVA6vSa") {
        edition = QStringLiteral("flagship");
    } else if (paid("IsPaidUser") || paid("isPaidUser")) {
        edition = QStringLiteral("pro");
    }
    FUZZ_CHECK(credits->editionType == edition, response->dump());
    return 0;
}
