#include "core/utils/jsonx.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Json parse(const char *text)
{
    return JsonX::decode(QByteArray(text));
}

} // namespace

TEST(JsonXTest, StrOrNullGivesTextFormsOfScalarsOnly)
{
    const struct {
        const char *json;
        std::optional<QString> expected;
    } cases[] = {
        {R"("héllo")", QStringLiteral("héllo")},
        {"42", QStringLiteral("42")},
        {"-7", QStringLiteral("-7")},
        {"100.0", QStringLiteral("100.0")},
        {"12.5", QStringLiteral("12.5")},
        {"0.1", QStringLiteral("0.1")},
        {"true", QStringLiteral("true")},
        {"false", QStringLiteral("false")},
        {"null", std::nullopt},
        {"{}", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const auto &[json, expected] : cases) {
        EXPECT_EQ(JsonX::strOrNull(parse(json)), expected) << json;
    }
    EXPECT_EQ(JsonX::strOrNull(nullptr), std::nullopt);
    EXPECT_EQ(JsonX::str(nullptr), QString());
}

TEST(JsonXTest, IntOrNullReadsNumbersAndTexts)
{
    const struct {
        const char *json;
        std::optional<qint64> expected;
    } cases[] = {
        {"42", 42},
        {"-3", -3},
        {"1700000000123.9", 1700000000123},
        {"-2.7", -2},
        {R"(" 17 ")", 17},
        {R"("+5")", 5},
        {R"("0x1F")", 31},
        {R"("-0x10")", -16},
        {R"("12.9")", 12},
        {R"("1e3")", 1000},
        {R"("abc")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("NaN")", std::nullopt},
        {"1e300", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto &[json, expected] : cases) {
        EXPECT_EQ(JsonX::intOrNull(parse(json)), expected) << json;
    }
    EXPECT_EQ(JsonX::intOf(parse("\"x\""), 9), 9);
    EXPECT_EQ(JsonX::intOf(nullptr), 0);
}

TEST(JsonXTest, DoubleFromTextAcceptsDecimalsAndTheWords)
{
    EXPECT_EQ(JsonX::doubleFromText(" 12.5 "), 12.5);
    EXPECT_EQ(JsonX::doubleFromText("-1e2"), -100.0);
    EXPECT_EQ(JsonX::doubleFromText(".5"), 0.5);
    EXPECT_TRUE(std::isnan(*JsonX::doubleFromText("NaN")));
    EXPECT_EQ(JsonX::doubleFromText("-Infinity"), -INFINITY);
    EXPECT_EQ(JsonX::doubleFromText("+Infinity"), INFINITY);
    for (const char *bad : {"", "abc", "1,5", "--1", "inf", "nan", "0x10", "1.2.3"}) {
        EXPECT_EQ(JsonX::doubleFromText(bad), std::nullopt) << bad;
    }
}

TEST(JsonXTest, MapsListsAndStringMapsNeverFail)
{
    const Json object = parse(R"({"a":1,"b":null,"c":"x","d":[1,2],"e":true})");
    EXPECT_EQ(&JsonX::mapOf(object), &object);
    EXPECT_TRUE(JsonX::mapOf(parse("[1]")).empty());
    EXPECT_TRUE(JsonX::mapOf(nullptr).is_object());
    EXPECT_EQ(JsonX::mapOrNull(&object), &object);
    EXPECT_EQ(JsonX::mapOrNull(nullptr), nullptr);
    EXPECT_TRUE(JsonX::listOf(object).empty());
    EXPECT_EQ(JsonX::listOf(parse("[1,2]")).size(), 2u);

    const JsonX::StringMap expected{{"a", "1"}, {"b", ""}, {"c", "x"}, {"d", "[1,2]"}, {"e", "true"}};
    EXPECT_EQ(JsonX::stringMapOf(object), expected);
    EXPECT_TRUE(JsonX::stringMapOf(parse("\"x\"")).empty());
}

TEST(JsonXTest, PathWalksDottedKeysThroughObjects)
{
    const Json document = parse(R"({"claw":{"legacyOwnerUid":"u1","n":5},"list":[{"a":1}]})");
    EXPECT_EQ(JsonX::strPath(document, "claw.legacyOwnerUid"), QStringLiteral("u1"));
    EXPECT_EQ(JsonX::strPath(document, ".claw..n."), QStringLiteral("5"));
    EXPECT_EQ(JsonX::path(document, ""), &document);
    EXPECT_EQ(JsonX::path(document, "claw.missing"), nullptr);
    EXPECT_EQ(JsonX::path(document, "list.a"), nullptr);
    EXPECT_EQ(JsonX::path(document, "claw.n.deeper"), nullptr);
}

TEST(JsonXTest, DecodingRejectsInvalidUtf8AndNumberTextsKeepAFraction)
{
    EXPECT_EQ(JsonX::tryDecode(QByteArray("\"\xff\"")), std::nullopt);
    EXPECT_EQ(JsonX::tryDecode(QByteArray("{")), std::nullopt);
    EXPECT_NE(JsonX::tryDecode(QByteArray("\"\xe5\xb0\x8f\"")), std::nullopt);
    EXPECT_EQ(JsonX::numberText(100.0), "100.0");
    EXPECT_EQ(JsonX::numberText(-0.5), "-0.5");
    EXPECT_EQ(JsonX::numberText(NAN), "NaN");
    EXPECT_EQ(JsonX::numberText(-INFINITY), "-Infinity");
}

TEST(JsonXTest, DecodingRejectsANulByteAfterTheValue)
{
    EXPECT_EQ(JsonX::tryDecode(QByteArray("{\"a\":1}\0garbage", 15)), std::nullopt);
    EXPECT_EQ(JsonX::tryDecode(QByteArray("[1]\0", 4)), std::nullopt);
    EXPECT_THROW(JsonX::decode(QByteArray("\"x\"\0", 4)), std::exception);
    EXPECT_NE(JsonX::tryDecode(QByteArray("\"\\u0000\"")), std::nullopt);
}

// Long strings skip the parser; the tree and the verdict must be the parser's own.
TEST(JsonXTest, DecodingLargeTextsGivesTheParsersTree)
{
    const std::string longText(300'000, 'Q');
    const std::string quoted = '"' + longText + '"';
    const std::string escaped = "\"\\u0041" + longText + "\"";
    const std::string nonAscii = "\"" + longText + "é\"";
    for (const std::string &json : {
             R"({"v":1,"c":)" + quoted + "}",
             R"({"c":)" + quoted + R"(,"c":5})",
             R"({"c":5,"c":)" + quoted + "}",
             R"({"files":{"a":)" + quoted + R"(,"b":)" + escaped + R"(,"c":)" + nonAscii + "}}",
             "[" + quoted + "," + quoted + R"(,"short",{"k":)" + quoted + "}]",
             "{" + quoted + ":" + quoted + "}",
             R"({"x":{"c":)" + quoted + R"(},"y":[1.50,true,null]})",
         }) {
        for (const qsizetype liftedLength : {1, 1024}) {
            EXPECT_EQ(JsonX::decodeLarge(QByteArray::fromStdString(json), liftedLength),
                      JsonX::decode(QByteArray::fromStdString(json)))
                << json.substr(0, 40);
        }
    }
    for (const std::string &bad : {
             R"({"c":)" + quoted + "",
             R"({"c":)" + quoted + R"(,})",
             R"({"c":)" + quoted + "}x",
             '"' + longText,
             R"({"c":)" + quoted + "}" + std::string(1, '\0'),
             R"({"c":")" + longText + "\x01\"}",
         }) {
        EXPECT_THROW(JsonX::decodeLarge(QByteArray::fromStdString(bad)), std::exception) << bad.substr(0, 40);
        EXPECT_THROW(JsonX::decode(QByteArray::fromStdString(bad)), std::exception) << bad.substr(0, 40);
    }
}
