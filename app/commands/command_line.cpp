#include "commands/command_line.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Kind = CommandLine::Kind;

struct CommandName {
    Kind kind;
    const char16_t *name;
};

constexpr std::array<CommandName, 6> commandNames = {{
    {Kind::list, u"list"},
    {Kind::switchAccount, u"switch"},
    {Kind::credits, u"credits"},
    {Kind::usage, u"usage"},
    {Kind::add, u"add"},
    {Kind::save, u"save"},
}};

std::optional<Kind> commandNamed(const QString &name)
{
    for (const CommandName &command : commandNames) {
        if (name == QStringView(command.name)) {
            return command.kind;
        }
    }
    return std::nullopt;
}

CommandLine commandOf(Kind kind)
{
    CommandLine command;
    command.kind = kind;
    return command;
}

bool isHelpOption(const QString &argument)
{
    return argument == QStringLiteral("--help") || argument == QStringLiteral("-h");
}

CommandLineError unexpected(const QString &command, const QString &argument)
{
    return {QCoreApplication::translate("CommandLine", "%1 不接受参数“%2”。").arg(command, argument)};
}

// Which limit of CommandLineLimits the arguments go beyond, told apart without making a text.
enum class Excess { none, tooMany, tooLong };

Excess excessOf(const QStringList &arguments)
{
    if (arguments.size() > CommandLineLimits::maxArguments) {
        return Excess::tooMany;
    }
    const bool tooLong = std::any_of(arguments.begin(), arguments.end(), [](const QString &argument) {
        return argument.size() > CommandLineLimits::maxArgumentLength;
    });
    return tooLong ? Excess::tooLong : Excess::none;
}

CommandLineError excessError(Excess excess)
{
    if (excess == Excess::tooMany) {
        return {
            QCoreApplication::translate("CommandLine", "参数过多：最多 %1 个。").arg(CommandLineLimits::maxArguments)};
    }
    return {QCoreApplication::translate("CommandLine", "参数过长：每个参数最多 %1 个字符。")
                .arg(CommandLineLimits::maxArgumentLength)};
}

std::variant<CommandLine, CommandLineError> parseSwitch(const QStringList &rest)
{
    CommandLine command = commandOf(Kind::switchAccount);
    bool positionalOnly = false;
    bool haveAccount = false;
    for (const QString &argument : rest) {
        if (!positionalOnly && argument == QStringLiteral("--")) {
            positionalOnly = true;
        } else if (!positionalOnly && argument == QStringLiteral("--most-credits")) {
            command.mostCredits = true;
        } else if (!positionalOnly &&
                   (argument == QStringLiteral("--save-current") || argument == QStringLiteral("--discard-current"))) {
            const UnsavedLeaving choice =
                argument == QStringLiteral("--save-current") ? UnsavedLeaving::save : UnsavedLeaving::discard;
            if (command.unsavedCurrent != UnsavedLeaving::refuse && command.unsavedCurrent != choice) {
                return CommandLineError{
                    QCoreApplication::translate("CommandLine", "--save-current 与 --discard-current 只能选一个。")};
            }
            command.unsavedCurrent = choice;
        } else if (!positionalOnly && argument.startsWith(u'-')) {
            return unexpected(QStringLiteral("switch"), argument);
        } else if (haveAccount) {
            return CommandLineError{QCoreApplication::translate("CommandLine", "switch 只接受一个账号。")};
        } else {
            command.account = argument;
            haveAccount = true;
        }
    }
    if (haveAccount == command.mostCredits) {
        return CommandLineError{
            QCoreApplication::translate("CommandLine", "switch 需要一个账号，或 --most-credits（两者只能选一个）。")};
    }
    if (haveAccount && command.account.trimmed().isEmpty()) {
        return CommandLineError{QCoreApplication::translate("CommandLine", "账号名称不能为空。")};
    }
    return command;
}

std::variant<CommandLine, CommandLineError> parseWithJson(Kind kind, const QString &name, const QStringList &rest)
{
    CommandLine command = commandOf(kind);
    for (const QString &argument : rest) {
        if (argument == QStringLiteral("--json") && kind != Kind::add && kind != Kind::save) {
            command.json = true;
        } else {
            return unexpected(name, argument);
        }
    }
    return command;
}

// The help texts, each one translated whole so that its columns can stay aligned in any language.
const char *commandHelp(Kind kind)
{
    switch (kind) {
    case Kind::list:
        return QT_TRANSLATE_NOOP("CommandLine",
                                 "用法：tavrolin list [--json]\n"
                                 "\n"
                                 "按窗口中的顺序列出已保存的账号：名称、uid、类型、版本和缓存的剩余积分，\n"
                                 "当前账号前标有 *。\n"
                                 "\n"
                                 "  --json    输出一个 JSON 文档，字段相同\n");
    case Kind::switchAccount:
        return QT_TRANSLATE_NOOP("CommandLine",
                                 "用法：tavrolin switch <账号>\n"
                                 "      tavrolin switch --most-credits\n"
                                 "\n"
                                 "让 WorkBuddy 改用一个已保存的账号登录。<账号> 可以是完整的 uid、\n"
                                 "至少 6 个字符且只属于一个账号的 uid 前缀，或账号的昵称。\n"
                                 "切换的各个阶段显示在标准错误输出上。指定的已是当前账号而 WorkBuddy\n"
                                 "没有在运行时，启动 WorkBuddy。\n"
                                 "\n"
                                 "WorkBuddy 当前登录的账号尚未保存时，切换会丢失它的登录态，因此不执行，\n"
                                 "除非指定下面两个选项之一。\n"
                                 "\n"
                                 "  --most-credits       切换到剩余积分最多的账号（尽量先刷新积分，\n"
                                 "                       取不到时用缓存的数值；当前账号已是最多时不切换）\n"
                                 "  --save-current       先把尚未保存的当前账号存到 Tavrolin，再切换\n"
                                 "  --discard-current    不保存尚未保存的当前账号，直接切换（它的登录态会丢失）\n");
    case Kind::credits:
        return QT_TRANSLATE_NOOP("CommandLine",
                                 "用法：tavrolin credits [--json]\n"
                                 "\n"
                                 "刷新每个已保存账号的剩余积分并列出。取不到的积分显示上次保存的数值，\n"
                                 "并以 ~ 标出（JSON 中 \"fresh\": false）；一个也取不到时以退出码 1 结束。\n"
                                 "\n"
                                 "  --json    输出一个 JSON 文档\n");
    case Kind::usage:
        return QT_TRANSLATE_NOOP("CommandLine", "用法：tavrolin usage [--json]\n"
                                                "\n"
                                                "当前登录账号今日、昨日、本周、本月和今年的积分与 Token 用量。\n"
                                                "\n"
                                                "  --json    输出一个 JSON 文档\n");
    case Kind::add:
        return QT_TRANSLATE_NOOP("CommandLine", "用法：tavrolin add\n"
                                                "\n"
                                                "在浏览器中授权并添加一个 WorkBuddy 账号，并显示打开的授权地址。\n");
    case Kind::save:
        return QT_TRANSLATE_NOOP("CommandLine",
                                 "用法：tavrolin save\n"
                                 "\n"
                                 "把 WorkBuddy 当前登录、尚未保存的账号连同登录态存到 Tavrolin，不需要浏览器。\n"
                                 "WorkBuddy 正在运行时，为此先退出它，存好后再启动。\n");
    case Kind::window:
    case Kind::help:
        break;
    }
    return "";
}

} // namespace

bool opensWindow(const QStringList &arguments)
{
    if (arguments.isEmpty()) {
        return true;
    }
    // Options of the window's toolkit and of the system (such as -platform or -psn_).
    const QString &first = arguments.first();
    return first.startsWith(u'-') && !isHelpOption(first) && excessOf(arguments) == Excess::none;
}

std::variant<CommandLine, CommandLineError> parseCommandLine(const QStringList &arguments)
{
    if (const Excess excess = excessOf(arguments); excess != Excess::none) {
        return excessError(excess);
    }
    if (opensWindow(arguments)) {
        return CommandLine{};
    }
    const QString &first = arguments.first();
    if (isHelpOption(first) || first == QStringLiteral("help")) {
        CommandLine help = commandOf(Kind::help);
        if (arguments.size() > 1 && first == QStringLiteral("help")) {
            help.helpFor = commandNamed(arguments.at(1));
            if (!help.helpFor) {
                return CommandLineError{
                    QCoreApplication::translate("CommandLine", "未知的命令“%1”。").arg(arguments.at(1))};
            }
        }
        return help;
    }
    const std::optional<Kind> kind = commandNamed(first);
    if (!kind) {
        return CommandLineError{QCoreApplication::translate("CommandLine", "未知的命令“%1”。").arg(first)};
    }
    const QStringList rest = arguments.mid(1);
    for (const QString &argument : rest) {
        if (argument == QStringLiteral("--")) {
            break;
        }
        if (isHelpOption(argument)) {
            CommandLine help = commandOf(Kind::help);
            help.helpFor = kind;
            return help;
        }
    }
    if (*kind == Kind::switchAccount) {
        return parseSwitch(rest);
    }
    return parseWithJson(*kind, first, rest);
}

QString helpText(std::optional<CommandLine::Kind> command)
{
    if (command) {
        return QCoreApplication::translate("CommandLine", commandHelp(*command));
    }
    return QCoreApplication::translate(
        "CommandLine", "用法：tavrolin [命令]\n"
                       "\n"
                       "不带命令时打开 Tavrolin 的窗口；Tavrolin 已在运行时，把它的窗口带到前面。\n"
                       "Tavrolin 正在运行时，命令由它执行，窗口随即显示结果。\n"
                       "\n"
                       "命令：\n"
                       "  list [--json]            列出已保存的账号\n"
                       "  switch <账号>            切换到该账号（uid、uid 前缀或昵称）；\n"
                       "                           当前账号尚未保存时需 --save-current 或 --discard-current\n"
                       "  switch --most-credits    切换到剩余积分最多的账号\n"
                       "  credits [--json]         刷新并列出每个账号的剩余积分\n"
                       "  usage [--json]           当前账号各时段的积分与 Token 用量\n"
                       "  add                      在浏览器中授权并添加一个账号\n"
                       "  save                     把 WorkBuddy 当前登录的账号存到 Tavrolin\n"
                       "\n"
                       "选项：\n"
                       "  -h, --help               显示帮助；tavrolin <命令> --help 显示该命令的帮助\n"
                       "\n"
                       "退出码：0 成功，1 操作失败（原因在标准错误输出上），2 用法错误。\n");
}

QString usageErrorText(const CommandLineError &error)
{
    return QCoreApplication::translate("CommandLine", "tavrolin：%1\n运行“tavrolin --help”查看用法。\n")
        .arg(error.text);
}
