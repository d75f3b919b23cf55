// Catches an edit box left with Qt's English menu (or none), a menu item that is live when it
// cannot act or greyed when it can, and an item that does something other than its caption says.
#include "base/settings.h"
#include "base/ui/dialog_prompts.h"
#include "base/ui/edit_menu.h"
#include "base/ui/settings_window.h"
#include "import/pending_import_bytes.h"
#include "import/ui/encoding_window.h"
#include "store/ui/source_grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Expected captions in order, with the separator as "-"; every menu in this file is compared
// against it, so the mnemonics are part of the text.
const QStringList kTexts{"剪切(&T)", "复制(&C)", "粘贴(&P)", "-", "全部选择(&A)"};

QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Enabled state of cut, copy, paste and select-all, e.g. "1010".
QString enabledMask(const QMenu *menu)
{
    // Separators are skipped, so the mask has four characters in kTexts order: cut, copy, paste,
    // select all.
    QString mask;
    for (const QAction *a : menu->actions()) {
        if (!a->isSeparator())
            mask += a->isEnabled() ? u'1' : u'0';
    }
    return mask;
}

// Matches the whole caption including its "&" mnemonic; callers trigger the result directly, so
// the text passed must be one of kTexts.
QAction *item(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Asks the widget for its context menu as a right click would, and returns the menu that opened.
QMenu *requestMenu(QWidget *target)
{
    // The event carries local point (5,5) and the same point mapped to global, and sendEvent
    // delivers it at once; the first visible QMenu among the top-level widgets is taken as the one
    // that opened, or nullptr if none did.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &event);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

// Closes every top-level QMenu and then runs pending deferred deletions, so menus scheduled for
// deletion are gone from the top-level list before the next requestMenu scan.
void closeMenus()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(w))
            menu->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestEditMenu : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test so a menu left open is not picked up by the next test's requestMenu.
    void cleanup() { closeMenus(); }
    void lineEditGreying_data();
    void lineEditGreying();
    void plainTextGreying_data();
    void plainTextGreying();
    void itemsDoWhatTheySay();
    void installedMenuReplacesQtsOwn();
    void everyEditBoxOfTheProgramHasIt();
    void inputBoxHasIt();
};

// Traces: "read-only, part selected" gives 0101, where cut and paste are off because the text
// cannot change and copy and select all stay on; "all selected" gives 1110, with select all off
// since nothing is left to select; "password" gives 0011, so cut and copy stay off even with a
// selection.
void TestEditMenu::lineEditGreying_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom"); // -1: nothing selected
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("password");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("mask");
    QTest::newRow("empty box, empty clipboard") << "" << -1 << 0 << false << false << ""
                                                << "0000";
    QTest::newRow("empty box, text to paste") << "" << -1 << 0 << false << false << "x"
                                              << "0010";
    QTest::newRow("text, nothing selected") << "abc" << -1 << 0 << false << false << ""
                                            << "0001";
    QTest::newRow("part selected") << "abc" << 1 << 1 << false << false << "x"
                                   << "1111";
    QTest::newRow("all selected") << "abc" << 0 << 3 << false << false << "x"
                                  << "1110";
    QTest::newRow("read-only, part selected") << "abc" << 1 << 1 << true << false << "x"
                                              << "0101";
    QTest::newRow("password, part selected") << "abc" << 1 << 1 << false << true << "x"
                                             << "0011";
}

void TestEditMenu::lineEditGreying()
{
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(bool, readOnly);
    QFETCH(bool, password);
    QFETCH(QString, clipboard);
    QFETCH(QString, mask);
    // Setting the text and then clearing it for empty rows leaves those rows with truly nothing to
    // paste, which the paste bit of their mask expects.
    QApplication::clipboard()->setText(clipboard);
    if (clipboard.isEmpty())
        QApplication::clipboard()->clear();
    QLineEdit edit(text);
    edit.setReadOnly(readOnly);
    if (password)
        edit.setEchoMode(QLineEdit::Password);
    if (selectFrom >= 0)
        edit.setSelection(selectFrom, selectLength);
    // The menu is built without being shown and is owned here, so its enabled states are read as
    // they were set at creation.
    std::unique_ptr<QMenu> menu(EditMenu::create(&edit));
    QCOMPARE(texts(menu.get()), kTexts);
    QCOMPARE(enabledMask(menu.get()), mask);
}

// The clipboard is always "x" in plainTextGreying, so paste is on in every row but the read-only
// one; an empty box has nothing to select, hence 0010.
void TestEditMenu::plainTextGreying_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("mask");
    QTest::newRow("empty box") << "" << -1 << 0 << false << "0010";
    QTest::newRow("two lines, nothing selected") << "ab\ncd" << -1 << 0 << false << "0011";
    // Positions 1 to 4 cover "b", the line break and "c".
    QTest::newRow("across the line break") << "ab\ncd" << 1 << 3 << false << "1111";
    QTest::newRow("all selected") << "ab\ncd" << 0 << 5 << false << "1110";
    QTest::newRow("read-only") << "ab\ncd" << 1 << 3 << true << "0101";
}

void TestEditMenu::plainTextGreying()
{
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(bool, readOnly);
    QFETCH(QString, mask);
    QApplication::clipboard()->setText("x");
    QPlainTextEdit edit(text);
    edit.setReadOnly(readOnly);
    if (selectFrom >= 0) {
        // The anchor is placed at selectFrom and the position then moved with KeepAnchor, which is
        // what makes a selection rather than just a cursor move.
        QTextCursor cursor(edit.document());
        cursor.setPosition(selectFrom);
        cursor.setPosition(selectFrom + selectLength, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    }
    std::unique_ptr<QMenu> menu(EditMenu::create(&edit));
    QCOMPARE(texts(menu.get()), kTexts);
    QCOMPARE(enabledMask(menu.get()), mask);
}

// The steps depend on each other: copy puts the first two characters on the clipboard, cut removes
// them and leaves the leading space, and paste at the end appends them again. Each menu lives in
// its own scope, so it is destroyed before the next is made.
void TestEditMenu::itemsDoWhatTheySay()
{
    QLineEdit line("频道 http://a");
    line.setSelection(0, 2);
    {
        std::unique_ptr<QMenu> menu(EditMenu::create(&line));
        item(menu.get(), "复制(&C)")->trigger();
    }
    QCOMPARE(QApplication::clipboard()->text(), QString("频道"));
    QCOMPARE(line.text(), QString("频道 http://a"));
    {
        std::unique_ptr<QMenu> menu(EditMenu::create(&line));
        item(menu.get(), "剪切(&T)")->trigger();
    }
    QCOMPARE(line.text(), QString(" http://a"));
    line.setCursorPosition(line.text().size());
    {
        std::unique_ptr<QMenu> menu(EditMenu::create(&line));
        item(menu.get(), "粘贴(&P)")->trigger();
    }
    QCOMPARE(line.text(), QString(" http://a频道"));
    {
        std::unique_ptr<QMenu> menu(EditMenu::create(&line));
        item(menu.get(), "全部选择(&A)")->trigger();
    }
    QCOMPARE(line.selectedText(), line.text());

    QPlainTextEdit box("台1,http://a\n台2,http://b");
    {
        std::unique_ptr<QMenu> menu(EditMenu::create(&box));
        item(menu.get(), "全部选择(&A)")->trigger();
    }
    // A QTextCursor's selectedText uses U+2029 between paragraphs, while the clipboard text
    // checked after the cut has a plain "\n".
    QCOMPARE(box.textCursor().selectedText(), QString("台1,http://a\u2029台2,http://b"));
    {
        std::unique_ptr<QMenu> menu(EditMenu::create(&box));
        item(menu.get(), "剪切(&T)")->trigger();
    }
    QVERIFY(box.toPlainText().isEmpty());
    QCOMPARE(QApplication::clipboard()->text(), QString("台1,http://a\n台2,http://b"));
    {
        std::unique_ptr<QMenu> menu(EditMenu::create(&box));
        // Both pastes come from one menu; the cursor stays at the end after the first, so the
        // second copy follows with no separator.
        item(menu.get(), "粘贴(&P)")->trigger();
        item(menu.get(), "粘贴(&P)")->trigger();
    }
    QCOMPARE(box.toPlainText(), QString("台1,http://a\n台2,http://b台1,http://a\n台2,http://b"));
}

// The bare edit shows that requestMenu reaches a real menu and that Qt's own menu differs from
// kTexts; only then are the installed menus checked.
void TestEditMenu::installedMenuReplacesQtsOwn()
{
    QLineEdit bare;
    bare.show();
    QMenu *qtMenu = requestMenu(&bare);
    QVERIFY(qtMenu);
    QVERIFY(texts(qtMenu) != kTexts); // the fault this helper exists for
    closeMenus();

    QLineEdit line("abc");
    EditMenu::install(&line);
    line.show();
    QMenu *menu = requestMenu(&line);
    QVERIFY(menu);
    QCOMPARE(texts(menu), kTexts);
    closeMenus();

    QPlainTextEdit box("abc");
    EditMenu::install(&box);
    box.show();
    // The event goes to the viewport, the widget of a QPlainTextEdit that takes the mouse events.
    menu = requestMenu(box.viewport());
    QVERIFY(menu);
    QCOMPARE(texts(menu), kTexts);
}

void TestEditMenu::everyEditBoxOfTheProgramHasIt()
{
    QTemporaryDir dir;
    Settings settings;
    // Every QLineEdit on each of the three settings pages must open the same menu; the object name
    // labels a failure.
    for (SettingsPage page : {SettingsPage::Check, SettingsPage::ExportFormat, SettingsPage::Player}) {
        SettingsWindow window(settings, dir.path() + "/pz.ini", page);
        window.show();
        const QList<QLineEdit *> edits = window.findChildren<QLineEdit *>();
        QVERIFY(!edits.isEmpty());
        for (QLineEdit *edit : edits) {
            QMenu *menu = requestMenu(edit);
            QVERIFY2(menu, qPrintable(edit->objectName()));
            QCOMPARE(texts(menu), kTexts);
            closeMenus();
        }
    }

    PendingImportBytes pending;
    std::atomic<int> manual{0};
    pending.set("台1,http://a\r\n");
    // The window is made on the heap and deleted only after its menu has been closed.
    auto *window = new EncodingWindow(pending, manual, nullptr);
    window->show();
    QMenu *menu = requestMenu(window->editBox()->viewport());
    QVERIFY(menu);
    QCOMPARE(texts(menu), kTexts);
    closeMenus();
    delete window;

    // The grid's cell editor.
    QStandardItemModel model(2, 3);
    model.setData(model.index(1, 2), "台1");
    SourceGridView view;
    view.setModel(&model);
    view.show();
    view.activateWindow();
    view.edit(model.index(1, 2));
    // QPointer turns null if the editor is deleted, so the checks below show whether opening or
    // using the menu ended the cell edit.
    QPointer<QLineEdit> cellEditor = view.viewport()->findChild<QLineEdit *>();
    QVERIFY(cellEditor);
    QCOMPARE(cellEditor->text(), QString("台1"));
    cellEditor->setFocus();
    // Deselecting first means the later full selection can only come from the triggered select-all
    // item.
    cellEditor->deselect();
    menu = requestMenu(cellEditor);
    QVERIFY(menu);
    QCOMPARE(texts(menu), kTexts);
    // The open menu must not end the edit it serves.
    QCoreApplication::processEvents();
    QVERIFY(cellEditor);
    item(menu, "全部选择(&A)")->trigger();
    menu->close();
    QCoreApplication::processEvents();
    QVERIFY(cellEditor);
    QCOMPARE(cellEditor->selectedText(), QString("台1"));
}

void TestEditMenu::inputBoxHasIt()
{
    QStringList seen;
    // The zero-delay timer fires once askText's modal dialog is running; it reads the menu of the
    // dialog's line edit and rejects, so askText returns no value. If no modal QInputDialog is
    // found, seen stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&seen] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (QMenu *menu = requestMenu(dialog->findChild<QLineEdit *>()))
            seen = texts(menu);
        closeMenus();
        dialog->reject();
    });
    DialogPrompts prompts;
    QVERIFY(!prompts.askText("名称:", "输入", "abc").has_value());
    QCOMPARE(seen, kTexts);
}

QTEST_MAIN(TestEditMenu)
#include "tst_edit_menu.moc"
