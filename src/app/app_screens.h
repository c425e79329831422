#pragma once
// Where the shell finds its screens: the home and login screens, and the side menu's
// entries with the permissions that show them. Widgets ask here instead of including
// the screens, so the screens can include the widgets.
#include <QList>
#include <QString>
#include <functional>

class QWidget;
class UserProvider;

namespace AppScreens {

QWidget *dashboard();
QWidget *login();

struct MenuEntry
{
    QString icon;
    QString title;
    std::function<QWidget *()> open;
};

// Entries shown together while `shown` holds for the logged-in user.
struct MenuGroup
{
    std::function<bool(const UserProvider &)> shown;
    QList<MenuEntry> entries;
};

// Sections of the side menu, top to bottom; a divider stands before each.
using MenuSection = QList<MenuGroup>;
const QList<MenuSection> &menu();

} // namespace AppScreens
