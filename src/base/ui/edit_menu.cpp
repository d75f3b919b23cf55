/*
 * Replaces the built-in context menu of line edits and plain-text edits with a Chinese cut, copy,
 * paste and select-all menu. EditMenu::create reads the box's state into an EditState, and
 * buildMenu enables each action from that state. install adds an event filter that builds a fresh
 * menu on every context-menu request. EditMenuDelegate does the same for line-edit editors that
 * item views create.
 */
#include "base/ui/edit_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <functional>

namespace {

// What the menu needs to know of a box and how it acts on it.
struct EditState
{
    // Cut and copy need a selection.
    bool hasSelection = false;
    bool readOnly = false;
    // True when the selection covers the whole text, which turns select-all off.
    bool allSelected = false;
    // Starts true, so a state left unfilled offers no select-all.
    bool empty = true;
    bool hidesText = false; // password boxes never give their text away
};

bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The menu is a child of parent, and each callback is connected with the menu as its context, so
// the callbacks go away with the menu.
QMenu *buildMenu(const EditState &state, QWidget *parent, const std::function<void()> &cut,
                 const std::function<void()> &copy, const std::function<void()> &paste,
                 const std::function<void()> &selectAll)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("EditMenu"));
    QAction *cutAction = menu->addAction(QStringLiteral("剪切(&T)"), menu, cut);
    // Cut needs a selection, an editable box and visible text.
    cutAction->setEnabled(state.hasSelection && !state.readOnly && !state.hidesText);
    QAction *copyAction = menu->addAction(QStringLiteral("复制(&C)"), menu, copy);
    copyAction->setEnabled(state.hasSelection && !state.hidesText);
    QAction *pasteAction = menu->addAction(QStringLiteral("粘贴(&P)"), menu, paste);
    // Paste is enabled from the clipboard as it is when the menu is built, not when the action is
    // chosen.
    pasteAction->setEnabled(!state.readOnly && clipboardHasText());
    menu->addSeparator();
    QAction *allAction = menu->addAction(QStringLiteral("全部选择(&A)"), menu, selectAll);
    // Select-all is off when there is nothing to select or everything is already selected.
    allAction->setEnabled(!state.empty && !state.allSelected);
    return menu;
}

// Shows the edit menu in place of the box's own on every context-menu request.
class EditMenuFilter : public QObject
{
public:
    using Factory = std::function<QMenu *()>;
    EditMenuFilter(QObject *parent, Factory factory)
        : QObject(parent)
        , m_factory(std::move(factory))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // All other events go on to the default handling.
        if (event->type() != QEvent::ContextMenu)
            return QObject::eventFilter(watched, event);
        QMenu *menu = m_factory();
        // A new menu is built for each request and deletes itself when closed, so menus do not
        // pile up under the box.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        event->accept();
        // Returning true keeps the box from showing its own context menu as well.
        return true;
    }

private:
    Factory m_factory;
};

} // namespace

namespace EditMenu {

QMenu *create(QLineEdit *edit, QWidget *parent)
{
    EditState state;
    state.hasSelection = edit->hasSelectedText();
    state.readOnly = edit->isReadOnly();
    state.empty = edit->text().isEmpty();
    // A selection is one contiguous range, so a selected length equal to the text length means
    // everything is selected.
    state.allSelected = !state.empty && edit->selectedText().size() == edit->text().size();
    // Password and the other non-normal echo modes count as hiding text, which turns cut and copy
    // off.
    state.hidesText = edit->echoMode() != QLineEdit::Normal;
    return buildMenu(
        state, parent, [edit] { edit->cut(); }, [edit] { edit->copy(); }, [edit] { edit->paste(); },
        [edit] { edit->selectAll(); });
}

QMenu *create(QPlainTextEdit *edit, QWidget *parent)
{
    EditState state;
    const QTextCursor cursor = edit->textCursor();
    state.hasSelection = cursor.hasSelection();
    state.readOnly = edit->isReadOnly();
    state.empty = edit->document()->isEmpty();
    // characterCount includes the document's final paragraph separator, so the last selectable
    // position is one less.
    state.allSelected =
        !state.empty && cursor.selectionStart() == 0 && cursor.selectionEnd() == edit->document()->characterCount() - 1;
    return buildMenu(
        state, parent, [edit] { edit->cut(); }, [edit] { edit->copy(); }, [edit] { edit->paste(); },
        [edit] { edit->selectAll(); });
}

void install(QLineEdit *edit)
{
    // The filter is parented to the edit and is deleted with it, so the captured edit pointer is
    // valid for the filter's whole life.
    edit->installEventFilter(new EditMenuFilter(edit, [edit] { return create(edit, edit); }));
}

void install(QPlainTextEdit *edit)
{
    // The request reaches the scroll area's viewport first.
    edit->viewport()->installEventFilter(new EditMenuFilter(edit, [edit] { return create(edit, edit); }));
}

} // namespace EditMenu

QWidget *EditMenuDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    // Only line-edit editors get the menu; any other editor type from the base delegate is
    // returned unchanged.
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        EditMenu::install(line);
    return editor;
}
