/*
 * Keeps an INI file as its list of text lines, so reading and changing values leaves comments,
 * order and unknown lines in place. load decodes the file (UTF-8 with or without a BOM, otherwise
 * GBK) and splits it into lines. value and setValue find sections and keys by case-insensitive
 * name. save writes every line back as UTF-8 with CRLF endings, replacing the file as a whole
 * through QSaveFile.
 */
#include "base/ini_file.h"

#include "base/text_codec.h"

#include <QFile>
#include <QSaveFile>

namespace {

// A line is a section header when, trimmed, it starts with "[" and ends with "]". The name between
// is trimmed too, so "[ Check ]" gives "Check".
bool isSectionLine(const QString &line, QString *name = nullptr)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'[') || !trimmed.endsWith(u']'))
        return false;
    if (name)
        *name = trimmed.mid(1, trimmed.size() - 2).trimmed();
    return true;
}

bool splitKeyLine(const QString &line, QString *key, QString *value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    // A line without "=", with an empty key, or with a key starting with ";" (a comment) is not a
    // key line. The split is at the first "=", so "a=b=c" gives key "a" and value "b=c".
    return !key->isEmpty() && !key->startsWith(u';');
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

QString IniFile::decode(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    // The BOM is removed first so it neither fails the UTF-8 test nor ends up as a character in
    // the text.
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    if (TextCodec::isValidUtf8(view))
        return QString::fromUtf8(view);
    return TextCodec::fromGbk(view);
}

bool IniFile::load()
{
    m_lines.clear();
    QFile file(m_path);
    // A missing file loads as empty and counts as success. The first setValue and save then create
    // it.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = decode(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = text.split(u'\n');
    // Drops the empty piece left after a final newline, so that a load and save round trip does
    // not add a blank line each time.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

bool IniFile::save() const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : m_lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    file.write(bytes);
    return file.commit();
}

int IniFile::findSection(const QString &section) const
{
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        // With duplicate sections, the first match wins, and both reads and writes use it.
        if (isSectionLine(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    // A section runs up to the next header line or to the end of the file.
    while (i < m_lines.size() && !isSectionLine(m_lines[i]))
        ++i;
    return i;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    const int end = sectionEnd(sectionLine);
    QString name;
    for (int i = sectionLine + 1; i < end; ++i) {
        if (splitKeyLine(m_lines[i], &name, nullptr) && name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const int sectionLine = findSection(section);
    if (sectionLine < 0)
        return fallback;
    const int keyLine = findKey(sectionLine, key);
    if (keyLine < 0)
        return fallback;
    QString name, text;
    // An existing key with an empty value returns empty text. The fallback is returned only when
    // the section or the key is missing.
    splitKeyLine(m_lines[keyLine], &name, &text);
    return text;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + u'=' + value;
    int sectionLine = findSection(section);
    // A missing section is appended at the end of the file, together with the key.
    if (sectionLine < 0) {
        m_lines.append(u'[' + section + u']');
        m_lines.append(line);
        return;
    }
    const int keyLine = findKey(sectionLine, key);
    if (keyLine >= 0) {
        m_lines[keyLine] = line;
        return;
    }
    int insertAt = sectionEnd(sectionLine);
    // A new key goes after the section's last non-blank line, so the blank lines separating it
    // from the next section stay below it.
    while (insertAt > sectionLine + 1 && m_lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, line);
}
