#include "import/source_line.h"

#include <array>

namespace {

// Stream schemes that lists carry. A name that ends in letters ("CCTV") may run straight into
// the scheme, so a known scheme ending at "://" marks where the address begins.
constexpr std::array<QStringView, 32> kStreamSchemes = {
    u"http", u"https", u"rtmp", u"rtmps", u"rtmpt", u"rtmpe", u"rtmpte", u"rtmpts",    u"rtsp", u"rtsps", u"rtspu",
    u"rtp",  u"srtp",  u"udp",  u"mms",   u"mmsh",  u"mmst",  u"mmsu",   u"p2p",       u"igmp", u"srt",   u"rist",
    u"tcp",  u"ftp",   u"ftps", u"sftp",  u"file",  u"sop",   u"tvbus",  u"acestream", u"hls",  u"dash",
};

const QStringView kSeparator = u"://";

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSchemeCharacter(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// Where the scheme ending at `separator` begins, or -1 when no scheme stands there.
qsizetype schemeStart(QStringView line, qsizetype separator)
{
    qsizetype best = -1;
    for (const QStringView scheme : kStreamSchemes) {
        const qsizetype start = separator - scheme.size();
        if (start < 0 || (best >= 0 && start >= best))
            continue;
        if (line.sliced(start, scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0)
            best = start;
    }
    if (best >= 0)
        return best;

    // An unknown scheme: the run of scheme characters before "://", holding at least one letter.
    qsizetype start = separator;
    bool letter = false;
    while (start > 0 && isSchemeCharacter(line[start - 1].unicode())) {
        --start;
        letter = letter || isAsciiLetter(line[start].unicode());
    }
    return letter ? start : -1;
}

} // namespace

SourceLine ParseSourceLine(QStringView line)
{
    SourceLine result;
    const qsizetype separator = line.indexOf(kSeparator);
    if (separator < 0)
        return result;
    const qsizetype start = schemeStart(line, separator);
    if (start < 0)
        return result;

    result.name = line.first(start).toString();
    result.name.remove(u',');
    result.url = line.sliced(start).toString();
    result.url.remove(u',');
    result.url.remove(u' ');
    result.accepted = !result.url.isEmpty();
    return result;
}
