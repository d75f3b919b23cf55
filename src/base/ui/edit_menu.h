#pragma once

#include <QObject>
#include <QStyledItemDelegate>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QWidget;

// The text-editing context menu of every edit box: "剪切(&T)", "复制(&C)", "粘贴(&P)", a separator,
// "全部选择(&A)", each greyed when it cannot act. install() replaces the box's own menu; create()
// builds the menu for the box as it stands now (the caller owns it).
namespace EditMenu {
void install(QLineEdit *edit);
void install(QPlainTextEdit *edit);
QMenu *create(QLineEdit *edit, QWidget *parent = nullptr);
QMenu *create(QPlainTextEdit *edit, QWidget *parent = nullptr);
} // namespace EditMenu

// An item delegate whose line-edit editors carry the edit menu (the grid's cell editor).
class EditMenuDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
