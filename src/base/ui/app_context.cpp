/*
 * Keeps one callable per CommandId. add replaces any earlier command for the same id, and run
 * ignores ids that are missing or hold an empty function.
 */
#include "base/ui/app_context.h"

void CommandRegistry::add(CommandId id, std::function<void()> command)
{
    m_commands[id] = std::move(command);
}

bool CommandRegistry::has(CommandId id) const
{
    return m_commands.count(id) > 0;
}

void CommandRegistry::run(CommandId id) const
{
    const auto it = m_commands.find(id);
    if (it != m_commands.end() && it->second)
        it->second();
}
