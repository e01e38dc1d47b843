// UsageJson::creditEntries (credit_json values) against the plain rule: a JSON object's
// entries in order, each with a number or a text holding one; anything else gives nothing.
#include "fuzz_support.h"
#include "usage_reference.h"

namespace {

bool sameEntries(const std::vector<UsageJson::CreditEntry> &left, const std::vector<UsageJson::CreditEntry> &right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](const auto &a, const auto &b) {
        return a.requestId == b.requestId &&
               (a.credits == b.credits || (std::isnan(a.credits) && std::isnan(b.credits)));
    });
}

std::string describe(const std::vector<UsageJson::CreditEntry> &entries)
{
    std::string text;
    for (const auto &entry : entries) {
        text += entry.requestId + " = " + std::to_string(entry.credits) + "\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text = Fuzz::view(data, size);
    const auto entries = UsageJson::creditEntries(text);
    const auto expected = UsageReference::creditEntries(text);
    FUZZ_CHECK(sameEntries(entries, expected), describe(entries) + "expected:\n" + describe(expected));
    return 0;
}
