#pragma once

#include <QSharedData>
#include <QString>

#include <cstdint>

// One row of table 电视直播源.
struct SourceRecord
{
    qint64 id = 0;
    QString name;    // 节目名称
    QString url;     // 直播地址
    QString addTime; // 添加时间
    QString status;  // 检测信息: a CheckStatus text, or empty

    // What a playlist entry carries besides; null for sources from a plain list. Stored NULL and
    // stored empty stay apart.
    const QString &group() const { return extras().group; }           // 分组: the entry's group
    const QString &attributes() const { return extras().attributes; } // 属性: #EXTINF text before the name
    const QString &options() const { return extras().options; }       // 选项: M3U option lines, one a line
    const QString &note() const { return extras().note; }             // 备注: the TVBox "$note" of the address
    void setGroup(QString text) { setExtra(&Extras::group, std::move(text)); }
    void setAttributes(QString text) { setExtra(&Extras::attributes, std::move(text)); }
    void setOptions(QString text) { setExtra(&Extras::options, std::move(text)); }
    void setNote(QString text) { setExtra(&Extras::note, std::move(text)); }

private:
    // Most sources come from plain lists and carry none of these: behind one shared pointer they
    // cost a grid of a million rows 8 bytes a row instead of 96.
    struct Extras : QSharedData
    {
        QString group, attributes, options, note;
    };
    const Extras &extras() const
    {
        static const Extras none;
        return m_extras ? *m_extras : none;
    }
    void setExtra(QString Extras::*field, QString text)
    {
        if (!m_extras) {
            if (text.isNull())
                return;
            m_extras = new Extras;
        }
        m_extras.data()->*field = std::move(text); // data() copies a shared block first
    }

    QSharedDataPointer<Extras> m_extras;
};

// One row of the grid: the record, its tick box and its text colour (a colour value, red low).
struct SourceRow
{
    SourceRecord record;
    std::uint32_t colour = 0;
    bool ticked = false;
};
