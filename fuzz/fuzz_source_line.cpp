// The plain list's line parser and the line cutter on any text: an accepted line always has an
// address that starts with a scheme and "://"; nothing but commas and blanks is dropped; the
// cutter gives every line without its line end, in order, and stops when told.
#include "fuzz_check.h"
#include "import/source_line.h"

#include <vector>

namespace {

bool isSchemeCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-'
           || u == u'.';
}

bool hasAsciiLetter(QStringView text)
{
    for (const QChar c : text) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            return true;
    }
    return false;
}

QString withoutCommasAndBlanks(QString text)
{
    text.remove(u',');
    text.remove(u' ');
    return text;
}

void checkLine(QStringView line)
{
    const SourceLine parsed = ParseSourceLine(line);
    if (!parsed.accepted) {
        FUZZ_CHECK(parsed.name.isEmpty() && parsed.url.isEmpty());
        return;
    }
    const qsizetype separator = parsed.url.indexOf(u"://");
    FUZZ_CHECK(separator > 0);
    const QStringView scheme = QStringView(parsed.url).first(separator);
    FUZZ_CHECK(hasAsciiLetter(scheme));
    for (const QChar c : scheme)
        FUZZ_CHECK(isSchemeCharacter(c));
    FUZZ_CHECK(!parsed.url.contains(u',') && !parsed.url.contains(u' '));
    FUZZ_CHECK(!parsed.name.contains(u','));
    FUZZ_CHECK(withoutCommasAndBlanks(parsed.name + parsed.url) == withoutCommasAndBlanks(line.toString()));
}

// The gap between two lines (or after the last) is one line end: CR LF, LF or CR.
bool isLineEnd(QStringView gap)
{
    return gap == u"\r\n" || gap == u"\n" || gap == u"\r";
}

void checkCutter(QStringView text)
{
    std::vector<QStringView> lines;
    ForEachSourceLine(text, [&](QStringView line) {
        lines.push_back(line);
        return true;
    });
    qsizetype at = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(!FuzzInput::hasLineEnd(lines[i]));
        const qsizetype start = lines[i].data() - text.data();
        FUZZ_CHECK(i == 0 ? start == 0 : isLineEnd(text.sliced(at, start - at)));
        at = start + lines[i].size();
    }
    // What follows the last line is at most one line end; only empty text has no line at all.
    const QStringView tail = text.sliced(at);
    FUZZ_CHECK(tail.isEmpty() || isLineEnd(tail));
    FUZZ_CHECK(lines.empty() == text.isEmpty());

    // visit returning false ends the walk at once.
    for (const size_t stopAfter : {size_t(1), size_t(2)}) {
        size_t seen = 0;
        ForEachSourceLine(text, [&](QStringView) { return ++seen < stopAfter; });
        FUZZ_CHECK(seen == std::min(stopAfter, lines.size()));
    }

    for (const QStringView line : lines)
        checkLine(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkCutter(QString::fromUtf8(FuzzInput::bytes(data, size)));
    checkCutter(FuzzInput::rawUtf16(data, size));
    return 0;
}
