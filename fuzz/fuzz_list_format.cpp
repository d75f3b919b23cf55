// The M3U and TVBox readers and the format recognition on any text: every entry has an address
// with "://" and no line end (an M3U line in the plain form keeps the plain list's rule, tabs
// included), a TVBox address is trimmed and carries no "$note", group lines are what they claim,
// and a visit that returns false ends the walk.
#include "fuzz_check.h"
#include "import/list_format.h"

#include <QList>
#include <QStringList>

namespace {

void checkEntry(const ListEntry &entry)
{
    FUZZ_CHECK(entry.url.contains(u"://"));
    for (const QString *text : {&entry.name, &entry.url, &entry.group, &entry.attributes, &entry.note})
        FUZZ_CHECK(!FuzzInput::hasLineEnd(*text));
}

size_t countUpTo(void (*walk)(QStringView, const ListEntryVisit &), QStringView text, size_t stopAfter)
{
    size_t seen = 0;
    walk(text, [&](ListEntry &) { return ++seen < stopAfter; });
    return seen;
}

void checkText(QStringView text)
{
    FUZZ_CHECK(DetectListFormat(text) != ListFormat::Auto);

    const std::vector<ListEntry> m3u = ParseM3u(text);
    for (const ListEntry &entry : m3u) {
        checkEntry(entry);
        FUZZ_CHECK(entry.note.isEmpty());
        if (!entry.options.isEmpty()) {
            for (const QString &option : entry.options.split(u'\n'))
                FUZZ_CHECK(option.startsWith(u'#'));
        }
    }
    FUZZ_CHECK(countUpTo(ForEachM3uEntry, text, 1) == std::min<size_t>(1, m3u.size()));

    const std::vector<ListEntry> tvBox = ParseTvBox(text);
    for (const ListEntry &entry : tvBox) {
        checkEntry(entry);
        FUZZ_CHECK(entry.url == entry.url.trimmed());
        FUZZ_CHECK(!entry.url.contains(u'$'));
        FUZZ_CHECK(entry.attributes.isEmpty() && entry.options.isEmpty());
    }
    FUZZ_CHECK(countUpTo(ForEachTvBoxEntry, text, 2) == std::min<size_t>(2, tvBox.size()));

    // A group line ends with "#genre#" after a comma; its group is the trimmed text before.
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (const std::optional<QString> group = TvBoxGroupOf(line)) {
            FUZZ_CHECK(line.trimmed().endsWith(u"#genre#", Qt::CaseInsensitive));
            FUZZ_CHECK(*group == group->trimmed());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkText(QString::fromUtf8(FuzzInput::bytes(data, size)));
    checkText(FuzzInput::rawUtf16(data, size));
    return 0;
}
