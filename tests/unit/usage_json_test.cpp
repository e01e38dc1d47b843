/*
 * Checks that the UsageJson readers for session-log lines, audit lines and credit text still find
 * their values when an unrelated field nests 1100 arrays deep. The two file readers take a pointer
 * and a length into a buffer that has simdjson's padding after the text.
 */
#include "services/usage/usage_json.h"

#include <gtest/gtest.h>

#include <simdjson.h>

#include <string>
#include <vector>

namespace {

// Valid JSON nested deeper than the fast parser's default limit of 1024 levels.
std::string deeplyNested()
{
    return std::string(1100, '[') + std::string(1100, ']');
}

// The readers may look past the end by the parser's padding.
std::vector<char> padded(const std::string &text)
{
    // Zero-filled padding follows the text; the length passed to the readers is still the text's
    // own size.
    std::vector<char> buffer(text.size() + simdjson::SIMDJSON_PADDING, '\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    return buffer;
}

} // namespace

TEST(UsageJsonTest, SessionLogLineNestedDeeplyStillCounts)
{
    const std::string log =
        R"({"timestamp":1700000000000,"providerData":{"rawUsage":{"total_tokens":5}},"x":)" + deeplyNested() + "}\n";
    const auto buffer = padded(log);
    // The token count is read from providerData.rawUsage.total_tokens despite the deep x field.
    const auto events = UsageJson::tokenEvents(buffer.data(), log.size());
    ASSERT_TRUE(events.has_value());
    ASSERT_EQ(events->size(), 1u);
    EXPECT_EQ(events->front().tokens, 5);
    // The millisecond timestamp comes back multiplied by 1000.
    EXPECT_EQ(events->front().time, 1700000000000LL * 1000);
}

TEST(UsageJsonTest, AuditLineNestedDeeplyStillCounts)
{
    const std::string log = R"({"requestId":"r1","timestamp":1700000000000,"x":)" + deeplyNested() + "}";
    const auto buffer = padded(log);
    const auto entries = UsageJson::auditEntries(buffer.data(), log.size());
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->entries.size(), 1u);
    EXPECT_EQ(entries->idOf(entries->entries.front()), "r1");
}

TEST(UsageJsonTest, CreditJsonNestedDeeplyStillCounts)
{
    // Credit text is passed as a plain string, without the padded buffer.
    const auto entries = UsageJson::creditEntries(R"({"a":1.5,"x":)" + deeplyNested() + "}");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().requestId, "a");
    EXPECT_EQ(entries.front().credits, 1.5);
}
