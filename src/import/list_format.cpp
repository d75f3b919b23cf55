/*
 * Recognises M3U and TVBox lists and walks their entries one by one, handing each to a visitor
 * that can stop the walk. Both walks split the text with ForEachSourceLine, drop a leading
 * byte-order mark and outer blanks from each line, and skip lines without "://". The M3U walk
 * carries tag lines forward into the entry that the next address line closes. The TVBox walk
 * carries the last group line forward and can split one line into several entries. ParseSourceLine
 * reads lines that lack the usual separators.
 */
#include "import/list_format.h"

#include "import/source_line.h"

namespace {

const QStringView kGenre = u"#genre#";
const QStringView kSeparator = u"://";

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isSchemeCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiLetter(c) || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
}

bool isComma(QChar c)
{
    // Both the ASCII comma and the full-width one separate names in these lists.
    return c == u',' || c == u'，';
}

// A list saved with a byte-order mark may still carry it when it was decoded elsewhere.
QStringView withoutMark(QStringView line)
{
    return line.startsWith(u'\uFEFF') ? line.sliced(1) : line;
}

bool startsWithTag(QStringView line, QStringView tag)
{
    return line.startsWith(tag, Qt::CaseInsensitive);
}

// Whether an address begins at position: a scheme of at least one letter, then "://".
bool addressStartsAt(QStringView text, qsizetype position)
{
    if (position >= text.size() || !isAsciiLetter(text[position]))
        return false;
    qsizetype i = position;
    while (i < text.size() && isSchemeCharacter(text[i]))
        ++i;
    return text.sliced(i).startsWith(kSeparator);
}

} // namespace

std::optional<ListFormat> ListFormatFromName(const QString &name)
{
    if (name == QStringLiteral("auto"))
        return ListFormat::Auto;
    if (name == QStringLiteral("text"))
        return ListFormat::Text;
    if (name == QStringLiteral("tvbox"))
        return ListFormat::TvBox;
    if (name == QStringLiteral("m3u"))
        return ListFormat::M3u;
    return std::nullopt;
}

ListFormat DetectListFormat(QStringView text)
{
    bool first = true;
    bool m3u = false;
    bool tvBox = false;
    ForEachSourceLine(text, [&](QStringView line) {
        line = withoutMark(line).trimmed();
        if (line.isEmpty())
            return true;
        // Only the first non-blank line can mark M3U, and finding it stops the walk at once;
        // otherwise every line is tested as a group line until one is found.
        if (first) {
            first = false;
            if (startsWithTag(line, u"#EXTM3U")) {
                m3u = true;
                return false;
            }
        }
        if (TvBoxGroupOf(line)) {
            tvBox = true;
            return false;
        }
        return true;
    });
    if (m3u)
        return ListFormat::M3u;
    return tvBox ? ListFormat::TvBox : ListFormat::Text;
}

std::optional<QString> TvBoxGroupOf(QStringView line)
{
    line = withoutMark(line).trimmed();
    if (!line.endsWith(kGenre, Qt::CaseInsensitive))
        return std::nullopt;
    // From "News, #genre#" the text before the tag is "News,", whose last character is the comma,
    // so the group is "News"; ",#genre#" gives an empty group.
    const QStringView before = line.first(line.size() - kGenre.size()).trimmed();
    if (before.isEmpty() || !isComma(before.back()))
        return std::nullopt;
    return before.first(before.size() - 1).trimmed().toString();
}

void ForEachM3uEntry(QStringView text, const ListEntryVisit &visit)
{
    ListEntry entry;
    QString extGroup;
    bool hasInfo = false;
    ForEachSourceLine(text, [&](QStringView line) {
        line = withoutMark(line).trimmed();
        if (line.isEmpty())
            return true;
        if (line.startsWith(u'#')) {
            if (startsWithTag(line, u"#EXTINF:")) {
                // Eight characters is the length of "#EXTINF:" and of "#EXTGRP:" below. The text
                // before the name, less the one character just ahead of it, becomes the
                // attributes; when no name is found, the whole rest of the line does and the name
                // stays empty.
                const QStringView info = line.sliced(8);
                const qsizetype nameStart = M3uNameStart(info);
                const QStringView header = nameStart < 0 ? info : info.first(nameStart - 1);
                entry.attributes = header.trimmed().toString();
                entry.name = nameStart < 0 ? QString() : info.sliced(nameStart).trimmed().toString();
                entry.group = M3uAttribute(entry.attributes, u"group-title");
                hasInfo = true;
            } else if (startsWithTag(line, u"#EXTGRP:") || startsWithTag(line, u"#EXTVLCOPT")
                       || startsWithTag(line, u"#KODIPROP")) {
                if (!entry.options.isEmpty())
                    entry.options += u'\n';
                entry.options += line;
                // #EXTGRP is kept twice: among the option lines as written, and as a group used
                // only when the #EXTINF line gave no group-title.
                if (startsWithTag(line, u"#EXTGRP:"))
                    extGroup = line.sliced(8).trimmed().toString();
            }
            return true;
        }
        // Only a line with an address ends the entry; other text between is passed over.
        if (!line.contains(kSeparator))
            return true;
        if (hasInfo) {
            entry.url = line.toString();
        } else {
            // Without #EXTINF a line may still be "name,url", as many lists headed #EXTM3U are:
            // it reads as a plain list reads it, and a bare address keeps an empty name.
            SourceLine plain = ParseSourceLine(line);
            // A line the plain reading rejects is passed over, and what the tags gathered stays
            // for the next address line.
            if (!plain.accepted)
                return true;
            entry.name = std::move(plain.name);
            entry.url = std::move(plain.url);
        }
        if (entry.group.isEmpty())
            entry.group = extGroup;
        const bool more = visit(entry);
        // Every field is reset after the visit, so a tag seen for one entry never reaches the
        // next; this also lets visit move the entry's strings out.
        entry = ListEntry();
        extGroup.clear();
        hasInfo = false;
        return more;
    });
}

void ForEachTvBoxEntry(QStringView text, const ListEntryVisit &visit)
{
    QString group;
    ForEachSourceLine(text, [&](QStringView line) {
        line = withoutMark(line).trimmed();
        if (line.isEmpty())
            return true;
        if (std::optional<QString> opened = TvBoxGroupOf(line)) {
            group = std::move(*opened);
            return true;
        }
        if (!line.contains(kSeparator))
            return true;

        QString name;
        QStringView addresses;
        qsizetype comma = -1;
        // Only the first comma splits, because the address part may hold more.
        for (qsizetype i = 0; i < line.size() && comma < 0; ++i) {
            if (isComma(line[i]))
                comma = i;
        }
        if (comma >= 0) {
            name = line.first(comma).trimmed().toString();
            addresses = line.sliced(comma + 1);
        } else {
            // A line in the plain form: the name runs into the address.
            const SourceLine plain = ParseSourceLine(line);
            if (!plain.accepted)
                return true;
            name = plain.name.trimmed();
            addresses = line.sliced(plain.name.size()); // no comma here, so the name is the line's start
        }

        // "#" separates two addresses only where the next one begins.
        qsizetype start = 0;
        for (qsizetype i = 0; i <= addresses.size(); ++i) {
            if (i < addresses.size() && !(addresses[i] == u'#' && addressStartsAt(addresses, i + 1)))
                continue;
            QStringView part = addresses.sliced(start, i - start).trimmed();
            start = i + 1;
            ListEntry entry;
            // Only the first "$" starts the note. A part with no "://" left once the note is taken
            // off yields no entry.
            const qsizetype dollar = part.indexOf(u'$');
            if (dollar >= 0) {
                entry.note = part.sliced(dollar + 1).trimmed().toString();
                part = part.first(dollar).trimmed();
            }
            if (!part.contains(kSeparator))
                continue;
            entry.name = name;
            entry.url = part.toString();
            entry.group = group;
            // Returning false here also ends ForEachSourceLine, so no later line is read.
            if (!visit(entry))
                return false;
        }
        return true;
    });
}

namespace {

std::vector<ListEntry> collect(void (*walk)(QStringView, const ListEntryVisit &), QStringView text)
{
    std::vector<ListEntry> entries;
    // Moving the entry out is possible because both walks reset or rebuild the entry after each
    // visit.
    walk(text, [&entries](ListEntry &entry) {
        entries.push_back(std::move(entry));
        return true;
    });
    return entries;
}

} // namespace

std::vector<ListEntry> ParseM3u(QStringView text)
{
    return collect(ForEachM3uEntry, text);
}

std::vector<ListEntry> ParseTvBox(QStringView text)
{
    return collect(ForEachTvBoxEntry, text);
}
