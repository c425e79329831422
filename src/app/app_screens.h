#pragma once
// Where the shell finds its screens: the home and login screens, and the side menu's
// entries with the permissions that show them. Widgets reach them through AppShell instead
// of including the screens, so the screens can include the widgets.
#include "widgets/app_shell.h"

#include <QList>

class QWidget;

namespace AppScreens {

QWidget *dashboard();
QWidget *login();

// The side menu's types (the menu drawer reads them through AppShell).
using MenuEntry = AppShell::MenuEntry;
using MenuGroup = AppShell::MenuGroup;
using MenuSection = AppShell::MenuSection;

const QList<MenuSection> &menu();

} // namespace AppScreens
