// The command line's pure rules: what arguments mean, which account a name means, which
// account has the most credits, and columns that line up on a terminal.
#include "commands/command_line.h"
#include "commands/command_output.h"
#include "facade/account_choice.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Kind = CommandLine::Kind;

AccountProfile account(const QString &uid, const QString &nickname)
{
    AccountProfile profile;
    profile.uid = uid;
    profile.nickname = nickname;
    return profile;
}

QStringList uidsOf(const QList<AccountProfile> &accounts)
{
    QStringList uids;
    for (const AccountProfile &profile : accounts) {
        uids.append(profile.uid);
    }
    return uids;
}

} // namespace

TEST(CommandLineTest, ArgumentsMakeCommands)
{
    struct Case {
        QStringList arguments;
        Kind kind;
        QString account = {};
        bool mostCredits = false;
        bool json = false;
        std::optional<Kind> helpFor = std::nullopt;
        UnsavedLeaving unsaved = UnsavedLeaving::refuse;
    };
    const QList<Case> cases = {
        {{}, Kind::window},
        {{"-platform", "offscreen"}, Kind::window},
        {{"-psn_0_12345"}, Kind::window},
        {{"--help"}, Kind::help},
        {{"-h"}, Kind::help},
        {{"help", "switch"}, Kind::help, {}, false, false, Kind::switchAccount},
        {{"list"}, Kind::list},
        {{"list", "--json"}, Kind::list, {}, false, true},
        {{"credits", "--json"}, Kind::credits, {}, false, true},
        {{"usage"}, Kind::usage},
        {{"add"}, Kind::add},
        {{"switch", "林晓"}, Kind::switchAccount, "林晓"},
        {{"switch", "--", "-dash-name"}, Kind::switchAccount, "-dash-name"},
        {{"switch", "--most-credits"}, Kind::switchAccount, {}, true},
        {{"save"}, Kind::save},
        {{"switch", "林晓", "--save-current"}, Kind::switchAccount, "林晓", false, false, {}, UnsavedLeaving::save},
        {{"switch", "--discard-current", "--most-credits"},
         Kind::switchAccount,
         {},
         true,
         false,
         {},
         UnsavedLeaving::discard},
        {{"switch", "--", "--save-current"}, Kind::switchAccount, "--save-current"},
        {{"switch", "abc", "--help"}, Kind::help, {}, false, false, Kind::switchAccount},
        {{"list", "-h"}, Kind::help, {}, false, false, Kind::list},
        // As many arguments, and as long ones, as a command line may hold.
        {QStringList{"switch"} + QStringList(CommandLineLimits::maxArguments - 1, "--most-credits"),
         Kind::switchAccount,
         {},
         true},
        {{"switch", QString(CommandLineLimits::maxArgumentLength, u'林')},
         Kind::switchAccount,
         QString(CommandLineLimits::maxArgumentLength, u'林')},
    };
    for (const Case &c : cases) {
        const auto parsed = parseCommandLine(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << c.arguments.join(' ').toStdString();
        const CommandLine &command = std::get<CommandLine>(parsed);
        EXPECT_EQ(command.kind, c.kind) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(command.account, c.account);
        EXPECT_EQ(command.mostCredits, c.mostCredits);
        EXPECT_EQ(command.json, c.json);
        EXPECT_EQ(command.helpFor, c.helpFor);
        EXPECT_EQ(command.unsavedCurrent, c.unsaved) << c.arguments.join(' ').toStdString();
    }
}

TEST(CommandLineTest, MisuseIsAUsageErrorThatSaysWhy)
{
    struct Case {
        QStringList arguments;
        QString says;
    };
    const QList<Case> cases = {
        {{"swtich", "a"}, "未知的命令“swtich”"},
        {{"help", "nothing"}, "未知的命令“nothing”"},
        {{"switch"}, "switch 需要一个账号"},
        {{"switch", "a", "--most-credits"}, "两者只能选一个"},
        {{"switch", "a", "b"}, "只接受一个账号"},
        {{"switch", "  "}, "不能为空"},
        {{"switch", "--json", "a"}, "不接受参数“--json”"},
        {{"list", "extra"}, "list 不接受参数“extra”"},
        {{"add", "--json"}, "add 不接受参数“--json”"},
        {{"save", "--json"}, "save 不接受参数“--json”"},
        {{"switch", "a", "--save-current", "--discard-current"}, "只能选一个"},
        // Limits come first, whatever the arguments would mean.
        {QStringList{"switch"} + QStringList(CommandLineLimits::maxArguments, "--most-credits"),
         "参数过多：最多 64 个"},
        {QStringList(CommandLineLimits::maxArguments + 1, "-platform"), "参数过多"},
        {{"switch", QString(CommandLineLimits::maxArgumentLength + 1, u'a')}, "参数过长：每个参数最多 1024 个字符"},
        {{"--help", QString(CommandLineLimits::maxArgumentLength + 1, u'a')}, "参数过长"},
    };
    for (const Case &c : cases) {
        const auto parsed = parseCommandLine(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed)) << c.arguments.join(' ').toStdString();
        const QString text = usageErrorText(std::get<CommandLineError>(parsed));
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("tavrolin --help"))) << text.toStdString();
    }
}

TEST(CommandLineTest, EveryCommandHasItsHelp)
{
    for (const Kind kind : {Kind::list, Kind::switchAccount, Kind::credits, Kind::usage, Kind::add, Kind::save}) {
        EXPECT_TRUE(helpText(kind).startsWith(QStringLiteral("用法：tavrolin "))) << int(kind);
    }
    for (const char *command :
         {"list", "switch <账号>", "switch --most-credits", "credits", "usage", "add", "save", "--save-current"}) {
        EXPECT_TRUE(helpText().contains(QString::fromUtf8(command))) << command;
    }
}

TEST(AccountChoiceTest, ANameMeansOneAccountOrListsTheCandidates)
{
    const QList<AccountProfile> accounts = {
        account("7f3a91c2-aaaa", "林晓"), account("7f3a91c2-bbbb", "Team"),     account("2b8e44d0-cccc", " Team "),
        account("9d0e11aa-dddd", ""),     account("abc", "7f3a91c2-aaaa-nick"),
    };
    struct Case {
        QString name;
        std::optional<QString> meant;
        QStringList candidates = {};
        bool ambiguous = false;
    };
    const QList<Case> cases = {
        {"7f3a91c2-bbbb", "7f3a91c2-bbbb"},
        {" 9d0e11aa-dddd ", "9d0e11aa-dddd"},
        {"9d0e11", "9d0e11aa-dddd"},
        {"林晓", "7f3a91c2-aaaa"},
        {"abc", "abc"},
        // Too short a prefix names nothing.
        {"9d0e1", std::nullopt, {"7f3a91c2-aaaa", "7f3a91c2-bbbb", "2b8e44d0-cccc", "9d0e11aa-dddd", "abc"}},
        {"7f3a91", std::nullopt, {"7f3a91c2-aaaa", "7f3a91c2-bbbb"}, true},
        {"Team", std::nullopt, {"7f3a91c2-bbbb", "2b8e44d0-cccc"}, true},
        {"nobody", std::nullopt, {"7f3a91c2-aaaa", "7f3a91c2-bbbb", "2b8e44d0-cccc", "9d0e11aa-dddd", "abc"}},
    };
    for (const Case &c : cases) {
        const AccountMatch match = findAccount(accounts, c.name);
        EXPECT_EQ(match.account ? std::optional(match.account->uid) : std::nullopt, c.meant) << c.name.toStdString();
        EXPECT_EQ(uidsOf(match.candidates), c.candidates) << c.name.toStdString();
        EXPECT_EQ(match.ambiguous, c.ambiguous) << c.name.toStdString();
    }
}

TEST(AccountChoiceTest, MostCreditsSkipsUnknownFiguresAndKeepsTheCurrentAccountOnATie)
{
    struct Case {
        const char *what;
        QList<std::optional<double>> credits;
        std::optional<QString> currentUid;
        std::optional<QString> best;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<Case> cases = {
        {"highest wins", {10.0, 50.0, 20.0}, "u0", "u1"},
        {"unknown figures never win", {std::nullopt, 5.0, nan}, "u1", "u1"},
        {"tie goes to the current account", {50.0, 50.0, 1.0}, "u1", "u1"},
        {"the current account when it is highest", {50.0, 50.0, 60.0}, "u2", "u2"},
        {"tie among others goes to the first", {50.0, 50.0, 1.0}, "u2", "u0"},
        {"a single account", {3.0}, "u0", "u0"},
        {"nothing known", {std::nullopt, std::nullopt}, "u0", std::nullopt},
        {"no current account", {1.0, 2.0}, std::nullopt, "u1"},
    };
    for (const Case &c : cases) {
        AccountSwitcherData data;
        for (qsizetype i = 0; i < c.credits.size(); ++i) {
            const QString uid = QStringLiteral("u%1").arg(i);
            data.accounts.append(account(uid, {}));
            data.credits.append({uid, c.credits.at(i)});
        }
        data.currentUid = c.currentUid;
        const std::optional<AccountProfile> best = mostCreditsAccount(data);
        EXPECT_EQ(best ? std::optional(best->uid) : std::nullopt, c.best) << c.what;
    }
}

TEST(CommandOutputTest, ColumnsLineUpWithWideCharactersCountedTwice)
{
    const QStringList lines = alignedColumns({{"*", "林晓", "7f3a", "1235"}, {"", "WorkBuddy 2b8e", "2b8e", ""}});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("*  林晓            7f3a  1235"));
    EXPECT_EQ(lines.at(1), QStringLiteral("   WorkBuddy 2b8e  2b8e"));
    EXPECT_EQ(terminalWidth(QStringLiteral("林晓ab")), 6);
    EXPECT_EQ(terminalWidth(QString::fromUtf8("\xF0\x9F\x98\x80")), 2);
}
