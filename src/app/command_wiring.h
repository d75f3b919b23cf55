#pragma once

struct AppContext;

// Hooks every subsystem into the program. initSubsystems runs early in start-up (the checking
// engine starts there); registerSubsystemCommands gives each menu item its command.
void initSubsystems(AppContext &context);
void registerSubsystemCommands(AppContext &context);
