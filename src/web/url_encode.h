#pragma once

#include <QString>

// Percent-encoding of a form value: the UTF-8 bytes of the text, with A-Z, a-z, 0-9, "-" and "."
// kept and every other byte (the blank included) written as "%" and two upper-case hex digits.
QString UrlEncode(const QString &text);
