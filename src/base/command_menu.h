#pragma once

#include <QList>
#include <QString>

// Every command that a menu item can start.
enum class CommandId {
    None,
    ImportChooseFile,
    ImportManual,
    ExportValid,
    ExportAll,
    ExportTicked,
    ExportFailed,
    ExchangeExportValid,
    ExchangeExportAll,
    ExchangeExportTicked,
    DeleteTicked,
    ClearAll,
    DeleteFailed,
    DeleteTimedOut,
    DeleteDuplicateUrls,
    DeleteDuplicateNames,
    CheckAll,
    CheckTicked,
    CheckTimedOut,
    CheckFailed,
    CheckValid,
    CheckUnchecked,
    CheckStop,
    SettingsExport,
    SettingsCheck,
    SettingsPlayer,
    PlaySource,
    ClosePlayers,
    CopySources,
    DeleteHighlighted,
    ExportM3uValid,
    ExportM3uAll,
    ExportM3uTicked,
    ExportTvBoxValid,
    ExportTvBoxAll,
    ExportTvBoxTicked,
};

// One entry of a popup menu: a normal item, a separator, or a sub-menu with its own items.
struct MenuEntry
{
    enum class Kind { Item, Separator, SubMenu };
    Kind kind = Kind::Item;
    QString text;
    CommandId command = CommandId::None;
    QList<MenuEntry> children;
    bool red = false;
};

// What a menu depends on at the moment it opens.
struct MenuState
{
    bool checkIdle = true;      // no run active and no probe player
    bool playerRunning = false; // an external player process runs
};

namespace CommandMenu {
inline const QString kImportExport = QStringLiteral("导入/导出");
inline const QString kDeleteFilter = QStringLiteral("删除/过滤");
inline const QString kCheck = QStringLiteral("检测节目源");
inline const QString kSettings = QStringLiteral("功能设置");
inline const QString kReload = QStringLiteral("刷新列表");
inline const QString kContext = QStringLiteral("右键菜单");

// The entries of the menu that a button caption (or "右键菜单") opens; empty for other texts.
QList<MenuEntry> build(const QString &caption, const MenuState &state);
} // namespace CommandMenu
