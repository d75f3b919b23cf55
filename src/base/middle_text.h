#pragma once

#include <QString>

// The text between the first `left` and the first `right` after it, letter case ignored; "#引号"
// in either delimiter stands for a double quote. Empty when either delimiter is missing.
QString MiddleText(const QString &text, const QString &left, const QString &right);
