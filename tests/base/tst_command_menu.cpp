// Catches menus with a wrong text, order or state: every item is the way to a command.
#include "base/command_menu.h"

#include <QtTest>

namespace {

// Flattens only the top-level entries into their captions, with each separator written as "-", so
// an expected list can show where the separators sit; children are left out and are checked in
// subMenus.
QStringList texts(const QList<MenuEntry> &entries)
{
    QStringList out;
    for (const MenuEntry &e : entries)
        out << (e.kind == MenuEntry::Kind::Separator ? QStringLiteral("-") : e.text);
    return out;
}

} // namespace

class TestCommandMenu : public QObject
{
    Q_OBJECT
private slots:
    void menus_data();
    void menus();
    void subMenus();
    void closePlayersIsRedAndSecond();
};

// Each row gives a caption, the idle and player flags passed as the menu state, and the expected
// top-level texts. While a check runs (idle false) the check menu has a single stop entry, and the
// player flag adds one entry second in the row menu; an unknown caption or the reload caption
// builds nothing.
void TestCommandMenu::menus_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("idle");
    QTest::addColumn<bool>("player");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("import/export") << "导入/导出" << true << false << QStringList{"导入节目源", "-", "导出节目源"};
    QTest::newRow("delete/filter") << "删除/过滤" << true << false
                                   << QStringList{"删除选中节目源(Delete快捷键)", "清空全部节目源数据", "-",
                                                  "过滤删除"};
    QTest::newRow("check idle") << "检测节目源" << true << false
                                << QStringList{"检测全部节目源",     "检测勾选节目源",     "检测全部超时节目源",
                                               "检测全部失效节目源", "检测全部有效节目源", "检测全部未检测节目源"};
    QTest::newRow("check running") << "检测节目源" << false << false << QStringList{"停止检测节目源"};
    QTest::newRow("settings") << "功能设置" << true << false << QStringList{"导出格式设置", "检测信息设置", "播放设置"};
    QTest::newRow("row menu") << "右键菜单" << true << false
                              << QStringList{"播放当前节目源", "复制节目源(支持扩选)", "删除节目源(支持扩选)",
                                             "播放设置"};
    QTest::newRow("row menu with player")
        << "右键菜单" << true << true
        << QStringList{"播放当前节目源", "关闭全部播放器", "复制节目源(支持扩选)", "删除节目源(支持扩选)", "播放设置"};
    QTest::newRow("reload button has no menu") << "刷新列表" << true << false << QStringList{};
    QTest::newRow("unknown text") << "xyz" << true << false << QStringList{};
}

void TestCommandMenu::menus()
{
    QFETCH(QString, caption);
    QFETCH(bool, idle);
    QFETCH(bool, player);
    QFETCH(QStringList, expected);
    // The state is brace-built from idle then player, in that order, so the data columns must keep
    // that order.
    QCOMPARE(texts(CommandMenu::build(caption, {idle, player})), expected);
}

// Built with a default state; index 0 and index 2 hold submenus, with index 1 the separator seen
// in menus_data, and for the delete/filter menu the submenu sits at index 3, after its separator.
void TestCommandMenu::subMenus()
{
    const auto importExport = CommandMenu::build(CommandMenu::kImportExport, {});
    QCOMPARE(texts(importExport[0].children),
             (QStringList{"选择文件导入节目源", "手动添加节目源(支持批量)", "-----支持文件拖放导入------"}));
    // The third child is a caption-only line that carries no command.
    QCOMPARE(importExport[0].children[2].command, CommandId::None);
    QCOMPARE(texts(importExport[2].children),
             (QStringList{"导出全部有效节目源", "导出全部节目源", "导出勾选节目源", "导出失效节目源",
                          "导出全部有效节目源(枢匣格式)", "导出全部节目源(枢匣格式)", "导出选中节目源(枢匣格式)",
                          "导出全部有效节目源(M3U)", "导出全部节目源(M3U)", "导出勾选节目源(M3U)",
                          "导出全部有效节目源(TVBox)", "导出全部节目源(TVBox)", "导出勾选节目源(TVBox)"}));
    const auto deletion = CommandMenu::build(CommandMenu::kDeleteFilter, {});
    QCOMPARE(texts(deletion[3].children), (QStringList{"删除全部失效节目源", "删除全部超时节目源",
                                                       "删除全部节目地址重复节目源", "删除全部节目名称重复节目源"}));
}

// With both flags true the row menu has five entries; only index 1 is the close-players command
// and only it is red, which the loop checks for every other index.
void TestCommandMenu::closePlayersIsRedAndSecond()
{
    const auto entries = CommandMenu::build(CommandMenu::kContext, {true, true});
    QVERIFY(entries[1].red);
    QCOMPARE(entries[1].command, CommandId::ClosePlayers);
    for (int i : {0, 2, 3, 4})
        QVERIFY(!entries[i].red);
}

QTEST_GUILESS_MAIN(TestCommandMenu)
#include "tst_command_menu.moc"
