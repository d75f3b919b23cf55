#pragma once

#include <QString>

// What the tool writes: UTF-8 lines on stdout, and each error as one line on stderr.
namespace CliOutput {

// text followed by a line end.
void line(const QString &text);
// text as it is, flushed at once (the progress bar redraws its own line).
void raw(const QString &text);
// "shuxia-cli: " + text on stderr; line breaks inside text become blanks, so it stays one line.
void error(const QString &text);
// The help texts go to stdout as they are.
void help(const QString &text);

bool stdoutIsTerminal();

// Terminal columns a text takes (a Chinese character takes two), and the text padded with
// blanks to width columns.
int displayWidth(const QString &text);
QString padded(const QString &text, int width);

} // namespace CliOutput
