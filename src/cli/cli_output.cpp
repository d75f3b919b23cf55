/*
 * Writes the tool's output as UTF-8 straight to the C streams, flushing after each write so stdout
 * and stderr lines keep their call order, and measures text in terminal columns for lined-up
 * tables.
 */
#include "cli/cli_output.h"

#include <QList>

#include <cstdio>

#include <unistd.h>

namespace CliOutput {

namespace {

// True for code points in the listed ranges, which displayWidth counts as two columns; every other
// code point counts as one.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
           || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
           || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
           || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
           || (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

void line(const QString &text)
{
    write(stdout, text + u'\n');
    std::fflush(stdout);
}

void raw(const QString &text)
{
    write(stdout, text);
    std::fflush(stdout);
}

void error(const QString &text)
{
    QString oneLine = text.trimmed();
    oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    oneLine.replace(u'\n', u' ');
    oneLine.replace(u'\r', u' ');
    // Pending stdout text goes out first, so it appears before the error line when both streams
    // share a terminal.
    std::fflush(stdout);
    write(stderr, QStringLiteral("shuxia-cli: ") + oneLine + u'\n');
    std::fflush(stderr);
}

void help(const QString &text)
{
    write(stdout, text);
    std::fflush(stdout);
}

bool stdoutIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

int displayWidth(const QString &text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += isWide(c) ? 2 : 1;
    return width;
}

QString padded(const QString &text, int width)
{
    // Example: "节目名称" measures 8 columns, so padded to 10 it gains two blanks; a text already
    // wider than width comes back unchanged, never cut.
    const int missing = width - displayWidth(text);
    return missing > 0 ? text + QString(missing, u' ') : text;
}

} // namespace CliOutput
