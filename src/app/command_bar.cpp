/*
 * Builds the main window's command buttons and pops up their menus. The constructor places five
 * buttons in a row; the reload button emits reloadRequested, and each of the others calls
 * ShowCommandMenu with its caption. ShowCommandMenu gets the entries from CommandMenu::build for
 * the state that currentState reads from the context. fillMenu then turns those entries into a
 * QMenu, wiring each item to CommandRegistry::run. A group box to the right holds two web buttons
 * that emit webPageRequested with page 1 or 2.
 */
#include "app/command_bar.h"

#include "base/ui/app_context.h"
#include "base/check_state.h"

#include <QCursor>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QWidgetAction>

namespace {

// With these sizes, button k starts at x = 12 + 75k.
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 5;

// A menu action has no text colour of its own: a red item is a flat button inside the menu.
QAction *addRedAction(QMenu *menu, const QString &text)
{
    auto *action = new QWidgetAction(menu);
    action->setText(text);
    auto *button = new QPushButton(text, menu);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(255, 0, 0); text-align: left; padding: 4px 24px;"
                                         " border: none; } QPushButton:hover { background: palette(highlight); }"));
    // Clicking the embedded button does not trigger the action, so the menu is closed and the
    // action is triggered by hand, which runs the command connected in fillMenu.
    QObject::connect(button, &QPushButton::clicked, menu, [action, menu] {
        menu->close();
        action->trigger();
    });
    action->setDefaultWidget(button);
    menu->addAction(action);
    return action;
}

} // namespace

CommandBar::CommandBar(AppContext &context, QWidget *host)
    : QObject(host)
    , m_context(context)
{
    const QStringList captions{CommandMenu::kImportExport, CommandMenu::kDeleteFilter, CommandMenu::kCheck,
                               CommandMenu::kSettings, CommandMenu::kReload};
    // With a start of 12 and steps of 75, the five buttons sit at x 12, 87, 162, 237 and 312.
    int left = 12;
    const int top = 33;
    for (const QString &caption : captions) {
        auto *button = new QPushButton(caption, host);
        button->setObjectName(caption);
        button->setGeometry(left, top, kButtonWidth, kButtonHeight);
        button->setFocusPolicy(Qt::NoFocus);
        m_buttons << button;
        left += kButtonWidth + kButtonGap;
        // Reload has no menu; it only signals.
        if (caption == CommandMenu::kReload)
            connect(button, &QPushButton::pressed, this, &CommandBar::reloadRequested);
        else
            connect(button, &QPushButton::pressed, this, [this, caption] { ShowCommandMenu(caption); });
    }

    // This relies on the caption order: index 3 is the settings button, at x 237 with width 70, so
    // the group starts at 237 + 70 + 300 = 607.
    const QPushButton *fourth = m_buttons[3];
    m_group = new QGroupBox(QStringLiteral("扩展功能"), host);
    m_group->setObjectName(QStringLiteral("扩展功能"));
    m_group->setGeometry(fourth->x() + fourth->width() + 300, 15, 300, 50);
    m_group->setStyleSheet(QStringLiteral("QGroupBox { color: white; border: 1px solid white; margin-top: 8px; }"
                                          " QGroupBox::title { subcontrol-origin: margin; left: 8px; }"));
    const QStringList webCaptions{QStringLiteral("电视直播"), QStringLiteral("DJ播放器")};
    int groupLeft = 10;
    // Page numbers are 1-based and pick their captions by page - 1; the buttons sit at x 10 and 85
    // inside the group.
    for (int page = 1; page <= 2; ++page) {
        auto *button = new QPushButton(webCaptions[page - 1], m_group);
        button->setObjectName(webCaptions[page - 1]);
        button->setGeometry(groupLeft, 18, kButtonWidth, kButtonHeight);
        button->setFocusPolicy(Qt::NoFocus);
        groupLeft += kButtonWidth + kButtonGap;
        connect(button, &QPushButton::pressed, this, [this, page] { emit webPageRequested(page); });
    }
}

// Returns the first button whose text matches, or nullptr; the web buttons are not in m_buttons,
// so they are never found.
QPushButton *CommandBar::button(const QString &caption) const
{
    for (QPushButton *button : m_buttons) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

MenuState CommandBar::currentState() const
{
    MenuState state;
    // A missing check state counts as idle, and a missing player callback counts as no player
    // running.
    state.checkIdle = m_context.checkState ? m_context.checkState->idle() : true;
    state.playerRunning = m_context.playerRunning ? m_context.playerRunning() : false;
    return state;
}

void CommandBar::fillMenu(QMenu *menu, const QList<MenuEntry> &entries, const AppContext &context)
{
    for (const MenuEntry &entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::SubMenu:
            // Sub-menus are filled recursively into the menu that addMenu creates under the
            // current one.
            fillMenu(menu->addMenu(entry.text), entry.children, context);
            break;
        case MenuEntry::Kind::Item: {
            QAction *action = entry.red ? addRedAction(menu, entry.text) : menu->addAction(entry.text);
            const CommandId command = entry.command;
            // The registry pointer and the id are captured by value. The connection's context is
            // the menu, so it ends with the menu, but the registry must outlive the menu.
            const CommandRegistry *commands = &context.commands;
            QObject::connect(action, &QAction::triggered, menu, [commands, command] { commands->run(command); });
            break;
        }
        }
    }
}

void CommandBar::ShowCommandMenu(const QString &caption)
{
    const QList<MenuEntry> entries = CommandMenu::build(caption, currentState());
    // With no entries nothing opens, and any earlier menu is left as it was.
    if (entries.isEmpty())
        return;
    // The previous menu is only scheduled for deletion, so each new menu replaces the last one.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(qobject_cast<QWidget *>(parent()));
    m_menu->setObjectName(caption);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(m_menu, entries, m_context);
    // popup returns at once; the menu deletes itself on close because of WA_DeleteOnClose.
    m_menu->popup(QCursor::pos());
}
