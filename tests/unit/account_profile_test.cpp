#include "core/utils/clock.h"
#include "data/models/account_profile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

AccountProfile read(const char *json)
{
    return AccountProfile::fromJson(JsonX::decode(QByteArray(json)));
}

} // namespace

TEST(AccountProfileTest, WritesSevenMembersInOrderWithNulls)
{
    AccountProfile profile;
    profile.uid = "u1";
    profile.nickname = "小明";
    profile.createdAt = 5;
    profile.cachedCredits = 100.0;
    EXPECT_EQ(JsonX::encodeCompact(profile.toJson()),
              QByteArray(R"({"uid":"u1","nickname":"小明","type":null,"editionType":null,"createdAt":5,)"
                         R"("lastUsedAt":null,"cachedCredits":100.0})"));
    EXPECT_EQ(AccountProfile::fromJson(profile.toJson()), profile);
}

TEST(AccountProfileTest, ReadsTolerantly)
{
    const AccountProfile fromRemark = read(R"({"uid":"u1","nickname":"  ","remark":"备注名","type":7})");
    EXPECT_EQ(fromRemark.nickname, "备注名");
    EXPECT_EQ(fromRemark.type, QStringLiteral("7"));
    EXPECT_FALSE(fromRemark.toJson().contains("remark"));
    EXPECT_EQ(fromRemark.toJson()["nickname"], "备注名");

    EXPECT_EQ(read(R"({"uid":"u","createdAt":"1700000000000"})").createdAt, 1700000000000);
    EXPECT_EQ(read(R"({"uid":"u","lastUsedAt":12.9})").lastUsedAt, 12);

    const qint64 before = Clock::nowMs();
    const qint64 createdAt = read(R"({"uid":"u","createdAt":"soon"})").createdAt;
    EXPECT_GE(createdAt, before);
    EXPECT_LE(createdAt, Clock::nowMs());
}

TEST(AccountProfileTest, ReadsCachedCreditsFromNumbersAndDecimalTexts)
{
    EXPECT_EQ(read(R"({"cachedCredits":"  42.5 "})").cachedCredits, 42.5);
    EXPECT_EQ(read(R"({"cachedCredits":7})").cachedCredits, 7.0);
    EXPECT_EQ(read(R"({"cachedCredits":"many"})").cachedCredits, std::nullopt);
    EXPECT_EQ(read(R"({"cachedCredits":true})").cachedCredits, std::nullopt);
    EXPECT_TRUE(std::isinf(*read(R"({"cachedCredits":"-Infinity"})").cachedCredits));
}

TEST(AccountProfileTest, CopyWithKeepsFieldsThatAreNotGiven)
{
    AccountProfile profile;
    profile.uid = "u";
    profile.lastUsedAt = 1;
    profile.cachedCredits = 2.0;
    const AccountProfile copy = profile.copyWith(std::nullopt, std::nullopt);
    EXPECT_EQ(copy, profile);
    EXPECT_EQ(profile.copyWith(9).lastUsedAt, 9);
    EXPECT_EQ(profile.copyWith(std::nullopt, 3.5).cachedCredits, 3.5);
    EXPECT_EQ(profile.copyWith(std::nullopt, 3.5).lastUsedAt, 1);
}
