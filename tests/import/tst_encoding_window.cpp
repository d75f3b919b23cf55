// Catches 编码窗口 controls in the wrong place or with the wrong text, a decode-step button that
// walks the views in the wrong order or shares state with the combo box, edits that survive a
// view switch, a manual-entry flag that is not honoured and cleared, or a confirmation that
// loses characters, imports empty text or leaves the window open.
#include "import/ui/encoding_window.h"
#include "import/pending_import_bytes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// UTF-8 without a mark: each of the three views reads it differently.
const QString kList = QStringLiteral("湖南卫视,http://h/1\nCCTV-1,http://h/2");

} // namespace

class TestEncodingWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void buttonStepsThroughViews();
    void comboAndButtonKeepNoCommonState();
    void viewSwitchDiscardsEdits();
    void manualEntryFlag();
    void emptyConfirmationKeepsWindowOpen();
    void confirmationHandsOverTheTextAsShown();

private:
    EncodingWindow *open(int manualFlag = 0);
    void chooseInCombo(EncodingWindow *window, const QString &text);

    // The parent owns every window a test opens. Resetting it in cleanup deletes them all.
    std::unique_ptr<QWidget> m_parent;
    // Holds the raw bytes that each window decodes. init sets them before each test.
    PendingImportBytes m_pending;
    // The manual-entry flag, passed to each window by reference. manualEntryFlag expects it back
    // at 0 once a window has opened.
    std::atomic<int> m_flag{0};
};

// init runs before every test slot, so each one starts with the UTF-8 list pending and the flag
// cleared.
void TestEncodingWindow::init()
{
    m_parent = std::make_unique<QWidget>();
    m_pending.set(kList.toUtf8());
    m_flag = 0;
}

void TestEncodingWindow::cleanup()
{
    m_parent.reset();
}

EncodingWindow *TestEncodingWindow::open(int manualFlag)
{
    // The flag is set before the window is built, because right after open it is already expected
    // back at 0.
    m_flag = manualFlag;
    auto *window = new EncodingWindow(m_pending, m_flag, m_parent.get());
    window->show();
    return window;
}

void TestEncodingWindow::chooseInCombo(EncodingWindow *window, const QString &text)
{
    // Through the keyboard, as a user picks an item; the current item first goes to the top.
    QComboBox *combo = window->comboBox();
    combo->setFocus();
    const int target = combo->findText(text);
    QVERIFY(target >= 0);
    QSignalSpy activated(combo, &QComboBox::activated);
    // Moves up to index 0 first, so the Down presses that follow count from a known start.
    while (combo->currentIndex() > 0)
        QTest::keyClick(combo, Qt::Key_Up);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    // The first item needs no Down press, so one Down and one Up make the combo box emit activated
    // for index 0.
    if (target == 0) {
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Up);
    }
    // activated fires only on user interaction, so the spy confirms that the choice went through
    // the user's path.
    QVERIFY(!activated.isEmpty());
    QCOMPARE(combo->currentText(), text);
}

// Each row names a child widget by objectName, gives its geometry relative to its parent, and
// gives the text it shows.
void TestEncodingWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");

    // The edit box's text is not checked, because a QPlainTextEdit matches none of the casts in
    // layout.
    QTest::newRow("edit box") << "编辑框1" << QRect(-1, 0, 562, 327) << "";
    QTest::newRow("group 1") << "分组框1" << QRect(567, 4, 148, 83) << "①出现乱码点击按钮";
    // Button geometries are relative to their group boxes, as the parent checks at the end of
    // layout confirm.
    QTest::newRow("step button") << "按钮2" << QRect(17, 23, 111, 49) << "乱码点击我";
    QTest::newRow("group 2") << "分组框2" << QRect(567, 91, 148, 68) << "②编码正常确认导入";
    QTest::newRow("confirm button") << "按钮1" << QRect(14, 21, 118, 34) << "确定导入";
    QTest::newRow("label 4") << "标签4" << QRect(570, 239, 56, 24) << "检测说明:";
    QTest::newRow("label 5") << "标签5" << QRect(570, 263, 130, 31) << "目前软件占不支持P2P协议检测";
    QTest::newRow("label 1") << "标签1" << QRect(565, 304, 32, 19) << "编码:";
    // For the combo box the text is its current item. The full item list is checked separately.
    QTest::newRow("combo box") << "组合框1" << QRect(597, 303, 102, 20) << "ANSI";
}

void TestEncodingWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);

    EncodingWindow *window = open();
    QCOMPARE(window->objectName(), "编码窗口");
    QCOMPARE(window->windowTitle(), "编码窗口");
    QCOMPARE(window->size(), QSize(725, 351));
    QVERIFY(window->isWindow());
    // The window is not modal, so the main window stays usable while it is open.
    QVERIFY(!window->isModal());

    QWidget *control = window->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    if (auto *group = qobject_cast<QGroupBox *>(control))
        QCOMPARE(group->title(), text);
    else if (auto *button = qobject_cast<QPushButton *>(control))
        QCOMPARE(button->text(), text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        QCOMPARE(combo->currentText(), text);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, (QStringList{"ANSI", "UTF-8", "Unicode"}));
    }
    // The buttons sit in their group boxes.
    QCOMPARE(window->stepButton()->parentWidget()->objectName(), "分组框1");
    QCOMPARE(window->confirmButton()->parentWidget()->objectName(), "分组框2");
}

void TestEncodingWindow::buttonStepsThroughViews()
{
    EncodingWindow *window = open();
    const QByteArray bytes = m_pending.bytes();
    // A new window shows the ANSI view with step 0.
    QCOMPARE(window->editBox()->toPlainText(), AnsiView(bytes));
    QCOMPARE(window->decodeStep(), 0);
    // Guards the test's premise: only the UTF-8 view equals kList, so the three views can be told
    // apart.
    QVERIFY(AnsiView(bytes) != kList && UnicodeView(bytes) != kList);

    // From step 0 each click moves to the next view, UTF-8, Unicode, ANSI and then UTF-8 again.
    // decodeStep equals the int value of the view shown.
    const QList<PreviewEncoding> walk{PreviewEncoding::Utf8, PreviewEncoding::Unicode, PreviewEncoding::Ansi,
                                      PreviewEncoding::Utf8};
    for (const PreviewEncoding expected : walk) {
        QTest::mouseClick(window->stepButton(), Qt::LeftButton);
        QCOMPARE(window->decodeStep(), int(expected));
        QCOMPARE(window->editBox()->toPlainText(), PreviewView(expected, bytes));
        QCOMPARE(window->stepButton()->text(), "还是乱码?接着点击我！");
    }
    // The walk ends on UTF-8, which gives back the original text.
    QCOMPARE(window->editBox()->toPlainText(), kList);

    // A new window starts over.
    window->close();
    EncodingWindow *again = open();
    QCOMPARE(again->decodeStep(), 0);
    QCOMPARE(again->stepButton()->text(), "乱码点击我");
    QCOMPARE(again->editBox()->toPlainText(), AnsiView(bytes));
}

void TestEncodingWindow::comboAndButtonKeepNoCommonState()
{
    EncodingWindow *window = open();
    const QByteArray bytes = m_pending.bytes();

    // Choosing a view in the combo box changes the text but leaves decodeStep at 0.
    chooseInCombo(window, "Unicode");
    QCOMPARE(window->editBox()->toPlainText(), UnicodeView(bytes));
    QCOMPARE(window->decodeStep(), 0);

    chooseInCombo(window, "UTF-8");
    QCOMPARE(window->editBox()->toPlainText(), kList);

    // The step was 0, so one click shows UTF-8 again; the combo box does not move.
    QTest::mouseClick(window->stepButton(), Qt::LeftButton);
    // The button continues from its own step, ignoring the view the combo box last chose.
    QCOMPARE(window->decodeStep(), 1);
    QCOMPARE(window->editBox()->toPlainText(), kList);
    QCOMPARE(window->comboBox()->currentText(), "UTF-8");

    chooseInCombo(window, "ANSI");
    QCOMPARE(window->editBox()->toPlainText(), AnsiView(bytes));
    // The combo box also leaves the step at 1 after the button has moved it.
    QCOMPARE(window->decodeStep(), 1);
}

void TestEncodingWindow::viewSwitchDiscardsEdits()
{
    EncodingWindow *window = open();
    // Every view switch, by button or by combo box, decodes the pending bytes again and drops any
    // typed change.
    window->editBox()->setPlainText("手工修改");
    QTest::mouseClick(window->stepButton(), Qt::LeftButton);
    QCOMPARE(window->editBox()->toPlainText(), kList);
    window->editBox()->setPlainText("手工修改");
    chooseInCombo(window, "UTF-8");
    QCOMPARE(window->editBox()->toPlainText(), kList);
}

void TestEncodingWindow::manualEntryFlag()
{
    // With flag 1 the window disables the combo box and resets the shared flag to 0, so the next
    // window opens as a preview.
    EncodingWindow *manual = open(1);
    QVERIFY(!manual->comboBox()->isEnabled());
    QCOMPARE(m_flag.load(), 0);
    // The step button still works in a manual-entry window.
    QTest::mouseClick(manual->stepButton(), Qt::LeftButton);
    QCOMPARE(manual->editBox()->toPlainText(), kList);

    EncodingWindow *preview = open(0);
    QVERIFY(preview->comboBox()->isEnabled());
    QCOMPARE(m_flag.load(), 0);
}

void TestEncodingWindow::emptyConfirmationKeepsWindowOpen()
{
    EncodingWindow *window = open();
    QSignalSpy confirmed(window, &EncodingWindow::importConfirmed);
    window->editBox()->clear();
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    // Empty text emits no importConfirmed and the window stays open.
    QVERIFY(confirmed.isEmpty());
    QVERIFY(window->isVisible());
    // The bytes were let go all the same: a view switch now shows nothing.
    QVERIFY(m_pending.isEmpty());
    QTest::mouseClick(window->stepButton(), Qt::LeftButton);
    QCOMPARE(window->editBox()->toPlainText(), "");
}

void TestEncodingWindow::confirmationHandsOverTheTextAsShown()
{
    EncodingWindow *window = open();
    QTest::mouseClick(window->stepButton(), Qt::LeftButton);
    // Characters that GBK cannot hold, typed by the user.
    const QString typed = "😀 Ελληνικά,http://h/🎬";
    window->editBox()->moveCursor(QTextCursor::End);
    QTest::keyClick(window->editBox(), Qt::Key_Return);
    // One key event whose text is the whole string types it all at once, surrogate pairs included.
    QKeyEvent typing(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QApplication::sendEvent(window->editBox(), &typing);
    QCOMPARE(window->editBox()->toPlainText(), kList + "\n" + typed);

    QPointer<EncodingWindow> alive(window);
    QSignalSpy confirmed(window, &EncodingWindow::importConfirmed);
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    QCOMPARE(confirmed.size(), 1);
    // The signal's first argument is the text exactly as the edit box holds it, typed characters
    // included.
    QCOMPARE(confirmed.first().first().toString(), kList + "\n" + typed);
    QVERIFY(window->isHidden());
    // Confirming lets go of the pending bytes.
    QVERIFY(m_pending.isEmpty());
    // The window deletes itself later. QTRY_VERIFY runs the event loop until the QPointer sees it
    // gone.
    QTRY_VERIFY(alive.isNull());
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestEncodingWindow)
#include "tst_encoding_window.moc"
