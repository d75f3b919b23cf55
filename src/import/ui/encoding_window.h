#pragma once

#include "import/preview_encoding.h"

#include <QString>
#include <QWidget>

#include <atomic>

class PendingImportBytes;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Object names of the window and its controls, shared with the tests.
namespace EncodingWindowNames {
inline const QString kWindow = QStringLiteral("编码窗口");
inline const QString kEdit = QStringLiteral("编辑框1");
inline const QString kStepGroup = QStringLiteral("分组框1");
inline const QString kStepButton = QStringLiteral("按钮2");
inline const QString kConfirmGroup = QStringLiteral("分组框2");
inline const QString kConfirmButton = QStringLiteral("按钮1");
inline const QString kCombo = QStringLiteral("组合框1");
} // namespace EncodingWindowNames

// 编码窗口: shows the pending bytes in one of three decodings, lets the user step through them
// or pick one, edit the text, and confirm it for import. Every view is decoded from the pending
// bytes, never from the edit box, so switching views always starts from the file as read.
class EncodingWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kStepCaption = QStringLiteral("乱码点击我");
    static inline const QString kStepAgainCaption = QStringLiteral("还是乱码?接着点击我！");

    // Shows the ANSI view. A manual-entry flag of 1 disables the combo box and is cleared.
    EncodingWindow(PendingImportBytes &pending, std::atomic<int> &manualEntryFlag, QWidget *parent);

    int decodeStep() const { return m_step; }
    QPlainTextEdit *editBox() const { return m_edit; }
    QPushButton *stepButton() const { return m_stepButton; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QComboBox *comboBox() const { return m_combo; }

signals:
    // The confirmed text, never empty; the window hides and deletes itself after it.
    void importConfirmed(const QString &text);

private:
    void showView(PreviewEncoding encoding);
    void nextDecodeStep();
    void comboChosen(int index);
    void confirmImport();

    PendingImportBytes &m_pending;
    int m_step = 0;
    QPlainTextEdit *m_edit = nullptr;
    QGroupBox *m_stepGroup = nullptr;
    QPushButton *m_stepButton = nullptr;
    QGroupBox *m_confirmGroup = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QComboBox *m_combo = nullptr;
};
