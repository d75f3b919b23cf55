/*
 * Reads and writes Settings from pz.ini through IniFile, using fixed Chinese section and key
 * names, and holds the text parsers that the settings window uses. loadSettings fills each field
 * from its key, or from a fallback equal to the struct's default. saveSettings loads the existing
 * file first and sets only its own keys, so other lines survive. Numbers are parsed leniently:
 * leading digits count, the rest is ignored, and results are clamped to int.
 */
#include "base/settings.h"

#include "base/ini_file.h"

#include <limits>

namespace {

const QString kCheckSection = QStringLiteral("检测设置");
const QString kPlaySection = QStringLiteral("播放设置");
const QString kColourSection = QStringLiteral("界面配色");
const QString kExportSection = QStringLiteral("导出设置");

int clampToInt(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

// Skips blanks and a sign; returns the sign and moves pos to the first digit (or other char).
int readSign(const QString &text, qsizetype &pos)
{
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    int sign = 1;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        sign = text[pos] == u'-' ? -1 : 1;
        ++pos;
    }
    return sign;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

namespace SettingsText {

int parseInt(const QString &text)
{
    qsizetype pos = 0;
    const int sign = readSign(text, pos);
    qint64 value = 0;
    for (; pos < text.size() && isAsciiDigit(text[pos]); ++pos) {
        value = value * 10 + (text[pos].unicode() - u'0');
        // Stopping once value passes INT_MAX + 1 keeps qint64 from overflowing on long digit runs.
        // It still lets -2147483648 reach INT_MIN exactly.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            break;
    }
    // For example, " -12x" gives sign -1 and value 12, so -12. "99999999999" breaks early and
    // clamps to 2147483647.
    return clampToInt(sign * value);
}

int parseSecondsAsMs(const QString &text)
{
    qsizetype pos = 0;
    const int sign = readSign(text, pos);
    qint64 ms = 0;
    for (; pos < text.size() && isAsciiDigit(text[pos]); ++pos) {
        ms = ms * 10 + (text[pos].unicode() - u'0');
        // Once the whole seconds alone pass INT_MAX, the result is surely out of range. It is
        // clamped at once, before the later multiplication.
        if (ms > std::numeric_limits<int>::max())
            return clampToInt(sign * ms * 1000);
    }
    ms *= 1000;
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        // Fraction digits weigh 100, 10 and 1 ms. From the fourth digit on, scale is 0, so those
        // digits are read but add nothing: "1.2345" gives 1234.
        int scale = 100;
        for (; pos < text.size() && isAsciiDigit(text[pos]); ++pos) {
            ms += (text[pos].unicode() - u'0') * scale;
            scale /= 10;
        }
    }
    // The sign covers the fraction too: "-0.5" gives -500.
    return clampToInt(sign * ms);
}

QString formatMsAsSeconds(int ms)
{
    const qint64 value = ms;
    // The magnitude is taken in qint64 so that INT_MIN negates without overflow; the sign is put
    // back at the end.
    const qint64 magnitude = value < 0 ? -value : value;
    QString text = QString::number(magnitude / 1000);
    // The remainder is padded to three digits before trailing zeros are cut, so 2050 gives "2.05"
    // and not "2.5".
    QString fraction = QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return value < 0 ? u'-' + text : text;
}

int parseCheckJobs(const QString &text)
{
    bool ok = false;
    const int jobs = text.trimmed().toInt(&ok);
    // toInt rejects anything but a plain integer after trimming, so "2.5" or "8x" give 1, unlike
    // parseInt.
    return ok && jobs >= 1 && jobs <= kMaxCheckJobs ? jobs : 1;
}

} // namespace SettingsText

void loadSettings(Settings &s, const QString &iniPath)
{
    IniFile ini(iniPath);
    // The load result is ignored: an unreadable or missing file leaves every value at its
    // fallback.
    ini.load();
    auto read = [&ini](const QString &section, const char16_t *key, const QString &fallback) {
        return ini.value(section, QString::fromUtf16(key), fallback);
    };
    auto readInt = [&](const QString &section, const char16_t *key, const char *fallback) {
        return SettingsText::parseInt(read(section, key, QString::fromLatin1(fallback)));
    };
    // Only an exact "1" turns these two flags on. allowManyPlayers below is the reverse: it is on
    // for anything but "0".
    s.checkPictureSize = read(kCheckSection, u"检测长度", QStringLiteral("0")) == u"1" ? 1 : 0;
    s.showDelay = read(kCheckSection, u"检测延迟", QStringLiteral("0")) == u"1" ? 1 : 0;
    s.allowManyPlayers = read(kPlaySection, u"是否允许多个播放器", QStringLiteral("0")) == u"0" ? 0 : 1;
    s.playerKind = readInt(kPlaySection, u"播放器类型", "0");
    s.playerPath.set(read(kPlaySection, u"播放器路径", QString()));
    s.checkWaitMs = readInt(kCheckSection, u"检测等待", "30000");
    s.sizeWaitMs = readInt(kCheckSection, u"长宽等待", "20000");
    s.defaultColour = readInt(kColourSection, u"默认颜色", "0");
    s.checkingColour = readInt(kColourSection, u"检测颜色", "15346453");
    s.validColour = readInt(kColourSection, u"有效颜色", "0");
    s.timeoutColour = readInt(kColourSection, u"超时颜色", "13643728");
    s.failedColour = readInt(kColourSection, u"失效颜色", "3672567");
    s.exportSeparator.set(read(kExportSection, u"分割符", QStringLiteral(",")));
    s.exportSuffix.set(read(kExportSection, u"后缀", QStringLiteral("txt")));
    // The job count uses the strict parser, so a malformed value falls back to 1 and not to a
    // partial number.
    s.checkJobs = SettingsText::parseCheckJobs(read(kCheckSection, u"检测并发数", QStringLiteral("1")));
}

bool saveSettings(const Settings &s, const QString &iniPath)
{
    IniFile ini(iniPath);
    // Loading before writing means sections, keys and lines not named here are written back
    // unchanged.
    ini.load();
    auto write = [&ini](const QString &section, const char16_t *key, const QString &value) {
        ini.setValue(section, QString::fromUtf16(key), value);
    };
    auto number = [](int value) { return QString::number(value); };
    // Flags are normalised on the way out: any value other than 1 is saved as "0".
    write(kCheckSection, u"检测长度", s.checkPictureSize == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    write(kCheckSection, u"检测延迟", s.showDelay == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    write(kPlaySection, u"是否允许多个播放器", s.allowManyPlayers == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    write(kCheckSection, u"检测等待", number(s.checkWaitMs));
    write(kCheckSection, u"长宽等待", number(s.sizeWaitMs));
    write(kColourSection, u"默认颜色", number(s.defaultColour));
    write(kColourSection, u"检测颜色", number(s.checkingColour));
    write(kColourSection, u"有效颜色", number(s.validColour));
    write(kColourSection, u"超时颜色", number(s.timeoutColour));
    write(kColourSection, u"失效颜色", number(s.failedColour));
    write(kExportSection, u"分割符", s.exportSeparator.get());
    write(kExportSection, u"后缀", s.exportSuffix.get());
    write(kPlaySection, u"播放器类型", number(s.playerKind));
    write(kPlaySection, u"播放器路径", s.playerPath.get());
    write(kCheckSection, u"检测并发数", number(s.checkJobs));
    // The result reflects only the save; a failed load above does not change it.
    return ini.save();
}
