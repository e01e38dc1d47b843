#pragma once

#include "commands/command_output.h"

#include <cstdio>

// A command's lines on this process's standard output and standard error, each escaped for
// the terminal: a nickname, a service's answer or a running app's forwarded line cannot
// move the cursor, retitle the window, reorder the text or break a line.
class TerminalOutput final : public CommandOutput {
public:
    void out(const QString &line) override { print(stdout, line); }
    void err(const QString &line) override { print(stderr, line); }

private:
    static void print(std::FILE *stream, const QString &line)
    {
        const QByteArray bytes = escapedForTerminal(line).toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
        // Progress shows as it happens, even through a pipe.
        std::fflush(stream);
    }
};
