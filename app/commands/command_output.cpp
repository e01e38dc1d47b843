#include "commands/command_output.h"

#include <algorithm>

namespace {

// "\u" and four hex digits.
constexpr int escapeLength = 6;

// East Asian wide and fullwidth ranges, which a terminal draws two places wide.
bool isWide(char32_t codePoint)
{
    return (codePoint >= 0x1100 && codePoint <= 0x115F) || (codePoint >= 0x2E80 && codePoint <= 0x303E) ||
           (codePoint >= 0x3041 && codePoint <= 0xA4CF) || (codePoint >= 0xAC00 && codePoint <= 0xD7A3) ||
           (codePoint >= 0xF900 && codePoint <= 0xFAFF) || (codePoint >= 0xFE30 && codePoint <= 0xFE4F) ||
           (codePoint >= 0xFF00 && codePoint <= 0xFF60) || (codePoint >= 0xFFE0 && codePoint <= 0xFFE6) ||
           (codePoint >= 0x1F300 && codePoint <= 0x1FAFF) || (codePoint >= 0x20000 && codePoint <= 0x3FFFD);
}

// Controls a terminal acts on, and those that reorder or break what follows them: the
// Arabic letter mark, the directional marks, line and paragraph separators, embeddings,
// overrides and isolates. All of them lie in the Basic Multilingual Plane.
bool needsEscape(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x061C || codePoint == 0x200E ||
           codePoint == 0x200F || (codePoint >= 0x2028 && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(u'\n');
    // A closing newline ends the last line rather than starting an empty one.
    if (lines.size() > 1 && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

} // namespace

void CommandOutput::outLines(const QString &text)
{
    for (const QString &line : linesOf(text)) {
        out(line);
    }
}

void CommandOutput::errLines(const QString &text)
{
    for (const QString &line : linesOf(text)) {
        err(line);
    }
}

QString escapedForTerminal(const QString &line)
{
    QString escaped;
    escaped.reserve(line.size());
    for (const QChar character : line) {
        if (needsEscape(character.unicode())) {
            escaped += QStringLiteral("\\u%1").arg(uint(character.unicode()), 4, 16, QLatin1Char('0'));
        } else {
            escaped += character;
        }
    }
    return escaped;
}

int terminalWidth(const QString &text)
{
    int width = 0;
    for (const char32_t codePoint : text.toUcs4()) {
        if (needsEscape(codePoint)) {
            width += escapeLength;
        } else {
            width += isWide(codePoint) ? 2 : 1;
        }
    }
    return width;
}

QStringList alignedColumns(const QList<QStringList> &rows)
{
    QList<int> widths;
    for (const QStringList &row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (widths.size() <= column) {
                widths.append(0);
            }
            widths[column] = std::max(widths.at(column), terminalWidth(row.at(column)));
        }
    }
    QStringList lines;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype column = 0; column < row.size(); ++column) {
            const QString &cell = row.at(column);
            line += cell;
            if (column + 1 < row.size()) {
                line += QString(widths.at(column) - terminalWidth(cell) + 2, u' ');
            }
        }
        while (line.endsWith(u' ')) {
            line.chop(1);
        }
        lines.append(line);
    }
    return lines;
}
