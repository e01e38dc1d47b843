#pragma once

#include "services/switching/unsaved_leaving.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// What the program was asked to do by its arguments.
struct CommandLine {
    enum class Kind { window, help, list, switchAccount, credits, usage, add, save };

    Kind kind = Kind::window;
    // switch: the name given for the account, unless mostCredits.
    QString account;
    bool mostCredits = false;
    // switch: what becomes of a signed-in account that is not saved.
    UnsavedLeaving unsavedCurrent = UnsavedLeaving::refuse;
    // list, credits, usage: one JSON document instead of text.
    bool json = false;
    // help: the command asked about; none for all of them.
    std::optional<Kind> helpFor;
};

// Arguments that do not make a command: the text says what is wrong.
struct CommandLineError {
    QString text;
};

// Exit codes of a command.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// What one command line may hold, so that any accepted one can also be handed to the
// running app whole.
namespace CommandLineLimits {
inline constexpr qsizetype maxArguments = 64;
// In UTF-16 code units.
inline constexpr qsizetype maxArgumentLength = 1024;
} // namespace CommandLineLimits

// arguments come without the program's name. None, or options only (Qt's own, such as
// -platform), open the window. More arguments, or longer ones, than CommandLineLimits
// allow are a usage error.
std::variant<CommandLine, CommandLineError> parseCommandLine(const QStringList &arguments);
// Whether parseCommandLine gives the window for these arguments, known without making a text
// (the program decides by it which application to start before its texts are translated).
bool opensWindow(const QStringList &arguments);
// The help of one command, or of the program when none is given.
QString helpText(std::optional<CommandLine::Kind> command = std::nullopt);
// The whole text printed for a usage error.
QString usageErrorText(const CommandLineError &error);
