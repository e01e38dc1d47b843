/*
 * Tests the terminal text helpers. escapedForTerminal turns each listed control, bidirectional or
 * line-breaking character into a backslash, a u and four lowercase hex digits, and leaves all
 * other text as it is. terminalWidth gives raw text the width of its escaped form, and
 * alignedColumns pads columns by that width. Escaping twice changes nothing, and escaped compact
 * JSON still decodes to the original text. RecordedOutput captures the lines that outLines and
 * errLines pass to out and err, which shows how text with several lines is split.
 */
#include "commands/command_output.h"
#include "core/utils/jsonx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a one-character string from a code point. 0x1F600 lies above the 16-bit range and becomes
// a surrogate pair, so the tests also cover text outside the basic plane.
QString fromCodePoint(char32_t codePoint)
{
    return QString::fromUcs4(&codePoint, 1);
}

// Every character a terminal acts on, or that reorders or breaks the text after it.
const std::vector<char32_t> escapedCodePoints = {
    0x00,   0x07,   0x08,   0x09,   0x0A,   0x0D,   0x1B,   0x1F,   0x7F,   0x80,   0x9B,   0x9F,   0x061C,
    0x200E, 0x200F, 0x2028, 0x2029, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069,
};

// Their neighbours, and text that only looks unusual.
const std::vector<char32_t> keptCodePoints = {
    0x20, 0x5C, 0x7E, 0xA0, 0x061B, 0x200D, 0x2027, 0x202F, 0x2065, 0x206A, 0x6797, 0xFEFF, 0x1F600,
};

class RecordedOutput final : public CommandOutput {
public:
    void out(const QString &line) override { outs.append(line); }
    void err(const QString &line) override { errs.append(line); }

    QStringList outs;
    QStringList errs;
};

TEST(TerminalTextTest, EachControlShowsAsItsCodeInHexAndEverythingElseStays)
{
    for (const char32_t codePoint : escapedCodePoints) {
        const QString expected = QStringLiteral("a\\u%1b").arg(uint(codePoint), 4, 16, QLatin1Char('0'));
        EXPECT_EQ(escapedForTerminal(QStringLiteral("a") + fromCodePoint(codePoint) + QStringLiteral("b")), expected)
            << std::hex << uint(codePoint);
    }
    for (const char32_t codePoint : keptCodePoints) {
        const QString text = QStringLiteral("a") + fromCodePoint(codePoint) + QStringLiteral("b");
        // The kept list includes the backslash, which passes through unchanged. Escaped output
        // therefore holds only kept characters, and escaping it again changes nothing.
        EXPECT_EQ(escapedForTerminal(text), text) << std::hex << uint(codePoint);
    }
}

TEST(TerminalTextTest, AHostileNicknameBecomesOnePrintableLineThatEscapingLeavesAlone)
{
    // The literal is split so each greedy hex escape ends where intended. Written as one literal,
    // the 2 after \x9B and the e of evil would be read as further hex digits.
    const QString nickname = QString::fromUtf8("甲\x1b]0;owned\x07乙\x1b[31m\xC2\x9B"
                                               "2J\xE2\x80\xAE"
                                               "evil\n第二行\t尾");
    const QString shown = escapedForTerminal(nickname);
    EXPECT_EQ(shown, QStringLiteral("甲\\u001b]0;owned\\u0007乙\\u001b[31m\\u009b2J\\u202eevil\\u000a第二行\\u0009尾"));
    EXPECT_EQ(escapedForTerminal(shown), shown);
    // The raw nickname measures exactly as wide as its escaped form.
    EXPECT_EQ(terminalWidth(nickname), terminalWidth(shown));
}

TEST(TerminalTextTest, AJsonLineEscapedForTheTerminalParsesBackToTheExactText)
{
    const QString nickname = QString::fromUtf8("a\x1b[2J\xC2\x85\xC2\x9B\xE2\x80\xAE\xE2\x81\xA6\x7F\n\"\\u001b\"");
    Json document = Json::object();
    document["displayName"] = nickname.toStdString();
    // Escaping runs after encoding, and the backslash-u codes it adds are also JSON escapes.
    // Decoding therefore restores ESC, the C1 characters, the isolate, DEL and the newline, while
    // the name's own backslash and quotes come through JSON's own escaping.
    const QString shown = escapedForTerminal(QString::fromUtf8(JsonX::encodeCompact(document)));
    EXPECT_EQ(escapedForTerminal(shown), shown);
    EXPECT_EQ(QString::fromStdString(JsonX::decode(shown.toUtf8()).at("displayName").get<std::string>()), nickname);
}

TEST(TerminalTextTest, ColumnsLineUpAfterTheirControlsAreEscaped)
{
    // Widths are measured as shown after escaping. a plus ESC shows as 7 columns and the two wide
    // characters take 4, so the first column is 7 wide and the second row gets 3 pad spaces plus
    // the 2-space gap.
    const QStringList lines = alignedColumns(
        {{QStringLiteral("a\x1b"), QStringLiteral("uid1")}, {QStringLiteral("林晓"), QStringLiteral("uid2")}});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(escapedForTerminal(lines.at(0)), QStringLiteral("a\\u001b  uid1"));
    EXPECT_EQ(escapedForTerminal(lines.at(1)), QStringLiteral("林晓     uid2"));
}

TEST(TerminalTextTest, OurOwnTextsGoOutOneLineAtATime)
{
    RecordedOutput output;
    // A trailing newline adds no empty line at the end, but the empty line between two newlines is
    // kept.
    output.outLines(QStringLiteral("用法：tavrolin\n\n  list\n"));
    output.errLines(QStringLiteral("tavrolin：错误\n运行“tavrolin --help”"));
    EXPECT_EQ(output.outs, QStringList({QStringLiteral("用法：tavrolin"), QString(), QStringLiteral("  list")}));
    EXPECT_EQ(output.errs, QStringList({QStringLiteral("tavrolin：错误"), QStringLiteral("运行“tavrolin --help”")}));
}

} // namespace
