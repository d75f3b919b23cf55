/*
 * Implements UserPrompts with Qt's standard message, input and file dialogs, none of them given a
 * parent window. File filters written as pipe-separated name and pattern pairs are rewritten for
 * QFileDialog by qtFileFilter.
 */
#include "base/ui/dialog_prompts.h"

#include "base/ui/edit_menu.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

QString qtFileFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(u'|');
    QStringList filters;
    // Parts are taken two at a time, name then patterns. An odd last part is dropped, so "A|*.a|B"
    // gives only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates patterns with spaces where the pipe form uses semicolons.
        patterns.replace(u';', u' ');
        filters << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

void DialogPrompts::information(const QString &text, const QString &title)
{
    // An empty title is replaced by defaultTitle(); confirm does the same.
    QMessageBox::information(nullptr, title.isEmpty() ? defaultTitle() : title, text);
}

bool DialogPrompts::confirm(const QString &text, const QString &title)
{
    // Cancel is the default button, and closing the box with Escape also counts as not confirmed.
    return QMessageBox::question(nullptr, title.isEmpty() ? defaultTitle() : title, text,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
           == QMessageBox::Ok;
}

std::optional<QString> DialogPrompts::askText(const QString &prompt, const QString &title, const QString &initial)
{
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    // The dialog's own line edit gets the program's edit menu; if no line edit is found, nothing
    // is installed.
    if (auto *edit = dialog.findChild<QLineEdit *>())
        EditMenu::install(edit);
    // A cancel gives nullopt, so an accepted empty text can be told apart from a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString DialogPrompts::askOpenFileName(const QString &title, const QString &filter, const QString &folder)
{
    return QFileDialog::getOpenFileName(nullptr, title, folder, qtFileFilter(filter));
}

QString DialogPrompts::askSaveFileName(const QString &title, const QString &filter, const QString &folder)
{
    // No overwrite prompt: the chosen name gets its suffix appended before it is written.
    return QFileDialog::getSaveFileName(nullptr, title, folder, qtFileFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
