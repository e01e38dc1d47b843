#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where a command's lines go: its results and its progress and errors, as standard output
// and standard error would take them.
class CommandOutput {
public:
    virtual ~CommandOutput() = default;
    virtual void out(const QString &line) = 0;
    virtual void err(const QString &line) = 0;
};

// The rows as lines of columns two spaces apart, each column as wide as its widest cell
// on a terminal (a wide CJK character takes two places). The last column is not padded.
QStringList alignedColumns(const QList<QStringList> &rows);
// Places a text takes on a terminal.
int terminalWidth(const QString &text);
