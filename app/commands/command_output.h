#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where a command's lines go: its results and its progress and errors, as standard output
// and standard error would take them.
class CommandOutput {
public:
    virtual ~CommandOutput() = default;
    // One line each: a newline inside is part of the line's text (a terminal shows it escaped).
    virtual void out(const QString &line) = 0;
    virtual void err(const QString &line) = 0;

    // A text of this program's own over several lines, such as the help: one line for each
    // of its newlines. Never for outside text, whose newlines are no line breaks of ours.
    void outLines(const QString &text);
    void errLines(const QString &text);
};

// The line as a terminal may show it: every character a terminal would act on (C0 controls,
// tab and newline included, DEL, C1 controls) and every Unicode bidirectional or line
// control as "\u" and four hex digits. Nicknames and service answers are outside text, so
// this is applied to each line that reaches a terminal. A JSON line stays the same JSON,
// as those characters can only stand inside its strings, where "\u" is one of its escapes.
QString escapedForTerminal(const QString &line);

// The rows as lines of columns two spaces apart, each column as wide as its widest cell
// on a terminal (a wide CJK character takes two places). The last column is not padded.
QStringList alignedColumns(const QList<QStringList> &rows);
// Places a text takes on a terminal, once escaped for it.
int terminalWidth(const QString &text);
