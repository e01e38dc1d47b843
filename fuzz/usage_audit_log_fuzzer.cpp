// UsageJson::auditEntries (audit-log content) against the plain line-by-line rule.
#include "fuzz_support.h"
#include "usage_reference.h"

#include <simdjson.h>

namespace {

// Prints "none" for a missing result, so it reads differently from an empty list.
std::string describe(const std::optional<std::vector<UsageReference::AuditLine>> &lines)
{
    if (!lines) {
        return "none\n";
    }
    std::string text;
    for (const auto &line : *lines) {
        text += line.requestId + " at " + std::to_string(line.time) + "\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // simdjson needs SIMDJSON_PADDING readable bytes past the input. The copy is zero-filled, and
    // the original size is still passed.
    std::vector<char> padded(size + simdjson::SIMDJSON_PADDING, '\0');
    std::copy(data, data + size, padded.begin());
    const auto entries = UsageJson::auditEntries(padded.data(), size);
    std::optional<std::vector<UsageReference::AuditLine>> lines;
    // Both sides are turned into AuditLine values so that they compare directly. A missing result
    // from the parser must match a missing result from the reference.
    if (entries) {
        lines.emplace();
        for (const auto &entry : entries->entries) {
            lines->push_back({std::string(entries->idOf(entry)), entry.time});
        }
    }
    const auto expected = UsageReference::auditLines(Fuzz::view(data, size));
    FUZZ_CHECK(lines == expected, describe(lines) + "expected:\n" + describe(expected));
    return 0;
}
