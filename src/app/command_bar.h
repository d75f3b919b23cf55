#pragma once

#include "base/command_menu.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

class QGroupBox;
class QMenu;
class QPushButton;
class QWidget;
struct AppContext;

// The five buttons above the grid, the group of two, and the popup menus they open. Each menu is
// built afresh at every opening, so it shows the state of that moment.
class CommandBar : public QObject
{
    Q_OBJECT
public:
    CommandBar(AppContext &context, QWidget *host);

    // Builds the menu of a button caption or of "右键菜单" and pops it at the pointer.
    void ShowCommandMenu(const QString &caption);
    QMenu *currentMenu() const { return m_menu; }
    QPushButton *button(const QString &caption) const;
    QGroupBox *groupBox() const { return m_group; }

    // Fills a menu from its entries; chosen items run their commands.
    static void fillMenu(QMenu *menu, const QList<MenuEntry> &entries, const AppContext &context);

signals:
    void reloadRequested();
    void webPageRequested(int page);

private:
    MenuState currentState() const;

    AppContext &m_context;
    QList<QPushButton *> m_buttons;
    QGroupBox *m_group = nullptr;
    QPointer<QMenu> m_menu;
};
