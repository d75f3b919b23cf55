/*
 * Builds the entries of each popup menu as plain data, from a caption and the state at the moment
 * the menu opens. CommandMenu::build picks a builder by comparing the caption to the fixed
 * captions in command_menu.h. The helpers make items, separators and sub-menus, and only the check
 * and right-click menus depend on MenuState. Each entry carries a CommandId; rows that only show
 * text carry CommandId::None.
 */
#include "base/command_menu.h"

namespace {

// Reads the null-terminated UTF-16 literal. None of the helpers set red, so an entry is red only
// when a builder changes it afterwards.
MenuEntry item(const char16_t *text, CommandId command)
{
    return {MenuEntry::Kind::Item, QString::fromUtf16(text), command, {}, false};
}

MenuEntry separator()
{
    // A separator has no text and no command.
    return {MenuEntry::Kind::Separator, QString(), CommandId::None, {}, false};
}

MenuEntry subMenu(const char16_t *text, QList<MenuEntry> children)
{
    // The children list is moved in. A sub-menu entry itself has no command; only its children run
    // commands.
    return {MenuEntry::Kind::SubMenu, QString::fromUtf16(text), CommandId::None, std::move(children), false};
}

// The third import entry is a hint about drag-and-drop. It carries CommandId::None rather than a
// command.
QList<MenuEntry> importExportMenu()
{
    return {
        subMenu(u"导入节目源", {item(u"选择文件导入节目源", CommandId::ImportChooseFile),
                                item(u"手动添加节目源(支持批量)", CommandId::ImportManual),
                                item(u"-----支持文件拖放导入------", CommandId::None)}),
        separator(),
        subMenu(u"导出节目源",
                {item(u"导出全部有效节目源", CommandId::ExportValid), item(u"导出全部节目源", CommandId::ExportAll),
                 item(u"导出勾选节目源", CommandId::ExportTicked), item(u"导出失效节目源", CommandId::ExportFailed),
                 item(u"导出全部有效节目源(枢匣格式)", CommandId::ExchangeExportValid),
                 item(u"导出全部节目源(枢匣格式)", CommandId::ExchangeExportAll),
                 item(u"导出选中节目源(枢匣格式)", CommandId::ExchangeExportTicked),
                 item(u"导出全部有效节目源(M3U)", CommandId::ExportM3uValid),
                 item(u"导出全部节目源(M3U)", CommandId::ExportM3uAll),
                 item(u"导出勾选节目源(M3U)", CommandId::ExportM3uTicked),
                 item(u"导出全部有效节目源(TVBox)", CommandId::ExportTvBoxValid),
                 item(u"导出全部节目源(TVBox)", CommandId::ExportTvBoxAll),
                 item(u"导出勾选节目源(TVBox)", CommandId::ExportTvBoxTicked)}),
    };
}

QList<MenuEntry> deleteFilterMenu()
{
    return {
        item(u"删除选中节目源(Delete快捷键)", CommandId::DeleteTicked),
        item(u"清空全部节目源数据", CommandId::ClearAll),
        separator(),
        subMenu(u"过滤删除", {item(u"删除全部失效节目源", CommandId::DeleteFailed),
                              item(u"删除全部超时节目源", CommandId::DeleteTimedOut),
                              item(u"删除全部节目地址重复节目源", CommandId::DeleteDuplicateUrls),
                              item(u"删除全部节目名称重复节目源", CommandId::DeleteDuplicateNames)}),
    };
}

QList<MenuEntry> checkMenu(const MenuState &state)
{
    // When checkIdle is false (a run is active or a probe player exists), the menu holds only the
    // stop item, so no second run can be chosen from it.
    if (!state.checkIdle)
        return {item(u"停止检测节目源", CommandId::CheckStop)};
    return {
        item(u"检测全部节目源", CommandId::CheckAll),          item(u"检测勾选节目源", CommandId::CheckTicked),
        item(u"检测全部超时节目源", CommandId::CheckTimedOut), item(u"检测全部失效节目源", CommandId::CheckFailed),
        item(u"检测全部有效节目源", CommandId::CheckValid),    item(u"检测全部未检测节目源", CommandId::CheckUnchecked),
    };
}

QList<MenuEntry> settingsMenu()
{
    return {
        item(u"导出格式设置", CommandId::SettingsExport),
        item(u"检测信息设置", CommandId::SettingsCheck),
        item(u"播放设置", CommandId::SettingsPlayer),
    };
}

QList<MenuEntry> contextMenu(const MenuState &state)
{
    QList<MenuEntry> entries{item(u"播放当前节目源", CommandId::PlaySource)};
    // The close-players item comes second and is marked red, and only while an external player
    // runs. With a player running the menu has 5 entries; without one it has 4.
    if (state.playerRunning) {
        MenuEntry close = item(u"关闭全部播放器", CommandId::ClosePlayers);
        close.red = true;
        entries << close;
    }
    entries << item(u"复制节目源(支持扩选)", CommandId::CopySources)
            << item(u"删除节目源(支持扩选)", CommandId::DeleteHighlighted)
            << item(u"播放设置", CommandId::SettingsPlayer);
    return entries;
}

} // namespace

namespace CommandMenu {

QList<MenuEntry> build(const QString &caption, const MenuState &state)
{
    if (caption == kImportExport)
        return importExportMenu();
    if (caption == kDeleteFilter)
        return deleteFilterMenu();
    if (caption == kCheck)
        return checkMenu(state);
    if (caption == kSettings)
        return settingsMenu();
    if (caption == kContext)
        return contextMenu(state);
    // An unknown caption, including kReload, which opens no menu, gets an empty list.
    return {};
}

} // namespace CommandMenu
