/*
 * Builds the import preview window: a text box filled by decoding the shared pending bytes, a step
 * button that cycles through decodings, a combo box that picks one by name, and a confirm button.
 * Each view is rebuilt from the pending bytes through showView, so stepping and picking never
 * build on each other's result. Confirming clears the pending bytes, hands the edited text out
 * through importConfirmed and then removes the window.
 */
#include "import/ui/encoding_window.h"

#include "base/ui/edit_menu.h"
#include "import/pending_import_bytes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QLabel *addLabel(QWidget *parent, const QString &name, const QString &text, const QRect &place)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

} // namespace

EncodingWindow::EncodingWindow(PendingImportBytes &pending, std::atomic<int> &manualEntryFlag, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_pending(pending)
{
    using namespace EncodingWindowNames;
    setObjectName(kWindow);
    setWindowTitle(QStringLiteral("编码窗口"));
    // Closing the window deletes it, just as confirming does, so anything holding it must expect
    // it to go away at any close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(725, 351);
    move(50, 50);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(kEdit);
    m_edit->setGeometry(-1, 0, 562, 327);
    // Lists can hold very long lines; wrapping them would make layout crawl.
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditMenu::install(m_edit);

    m_stepGroup = new QGroupBox(QStringLiteral("①出现乱码点击按钮"), this);
    m_stepGroup->setObjectName(kStepGroup);
    m_stepGroup->setGeometry(567, 4, 148, 83);
    m_stepButton = new QPushButton(kStepCaption, m_stepGroup);
    m_stepButton->setObjectName(kStepButton);
    m_stepButton->setGeometry(17, 23, 111, 49);

    m_confirmGroup = new QGroupBox(QStringLiteral("②编码正常确认导入"), this);
    m_confirmGroup->setObjectName(kConfirmGroup);
    m_confirmGroup->setGeometry(567, 91, 148, 68);
    m_confirmButton = new QPushButton(QStringLiteral("确定导入"), m_confirmGroup);
    m_confirmButton->setObjectName(kConfirmButton);
    m_confirmButton->setGeometry(14, 21, 118, 34);

    addLabel(this, QStringLiteral("标签4"), QStringLiteral("检测说明:"), QRect(570, 239, 56, 24));
    addLabel(this, QStringLiteral("标签5"), QStringLiteral("目前软件占不支持P2P协议检测"), QRect(570, 263, 130, 31))
        ->setWordWrap(true);
    addLabel(this, QStringLiteral("标签1"), QStringLiteral("编码:"), QRect(565, 304, 32, 19));

    m_combo = new QComboBox(this);
    m_combo->setObjectName(kCombo);
    m_combo->setGeometry(597, 303, 102, 20);
    for (const PreviewEncoding encoding : {PreviewEncoding::Ansi, PreviewEncoding::Utf8, PreviewEncoding::Unicode})
        m_combo->addItem(PreviewEncodingName(encoding));

    connect(m_stepButton, &QPushButton::clicked, this, &EncodingWindow::nextDecodeStep);
    connect(m_combo, &QComboBox::activated, this, &EncodingWindow::comboChosen);
    connect(m_confirmButton, &QPushButton::clicked, this, &EncodingWindow::confirmImport);

    showView(PreviewEncoding::Ansi);
    // Reset after the first view so that the first click on the step button moves to step 1.
    m_step = 0;
    // exchange reads and clears the flag in one atomic step, so a manual-entry request disables
    // the combo box of this window only, and the next window sees 0.
    if (manualEntryFlag.exchange(0) == 1)
        m_combo->setEnabled(false);
}

void EncodingWindow::showView(PreviewEncoding encoding)
{
    m_edit->setPlainText(PreviewView(encoding, m_pending.bytes()));
}

void EncodingWindow::nextDecodeStep()
{
    // Cycles 0, 1, 2, 0: from 2 the next click wraps to 0, and from 0 it goes to 1.
    m_step = m_step >= 2 ? 0 : m_step + 1;
    showView(PreviewEncoding(m_step));
    m_stepButton->setText(kStepAgainCaption);
}

// Maps the chosen item's text back to an encoding; a text that names none leaves the view as it
// is.
void EncodingWindow::comboChosen(int index)
{
    // The combo box and the decode step keep no common state.
    if (const auto encoding = PreviewEncodingFromName(m_combo->itemText(index)))
        showView(*encoding);
}

void EncodingWindow::confirmImport()
{
    // Cleared before the text is read; the text already in the box, edits included, is what gets
    // imported.
    m_pending.clear();
    const QString text = m_edit->toPlainText();
    // With nothing to import, the window stays open and no signal is sent.
    if (text.isEmpty())
        return;
    hide();
    emit importConfirmed(text);
    // Deferred because this slot runs inside the button's clicked signal; deleting at once would
    // free the sender during its own emission.
    deleteLater();
}
