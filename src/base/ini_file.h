#pragma once

#include <QString>
#include <QStringList>

// A profile file ("[section]" and "key=value" lines) that keeps Chinese section and key names as
// they are and leaves every line it does not change alone. Reads UTF-8 or GBK, writes UTF-8.
class IniFile
{
public:
    explicit IniFile(QString path);

    bool load(); // false when the file cannot be read (a missing file reads as empty)
    bool save() const;

    // The value of section/key, or fallback when the section or the key is missing.
    QString value(const QString &section, const QString &key, const QString &fallback) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    static QString decode(const QByteArray &bytes);

private:
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QStringList m_lines;
};
