#pragma once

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
    // What a playlist entry carries besides (empty for sources from a plain list):
    QString group;      // 分组: the entry's group
    QString attributes; // 属性: the M3U #EXTINF text before the name (duration and attributes)
    QString options;    // 选项: the M3U option lines (#EXTVLCOPT, #KODIPROP, #EXTGRP), one a line
    QString note;       // 备注: the TVBox "$note" of the address
};

// One row of the grid: the record, its tick box and its text colour (a colour value, red low).
struct SourceRow
{
    SourceRecord record;
    std::uint32_t colour = 0;
    bool ticked = false;
};
