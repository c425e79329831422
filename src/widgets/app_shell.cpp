/*
 * Holds the one shell pointer that set() replaces and instance() returns.
 */
#include "widgets/app_shell.h"

namespace {
AppShell *currentShell = nullptr;
}

AppShell *AppShell::instance()
{
    return currentShell;
}

void AppShell::set(AppShell *shell)
{
    currentShell = shell;
}
