/*
 * Builds the side menu from the sections the shell supplies and runs its keyboard navigation. The
 * constructor lays out dividers, groups and entries in m_list; each group carries a predicate that
 * updateGroups() reruns when the user provider signals a change. Navigation works on
 * reachableItems(), recomputed for each move, so it follows the current permissions without a
 * stored position. Choosing an entry emits entryChosen() first and then replaces the screen or
 * asks about logging out. The menu does not hide itself: that is left to whoever receives its
 * signals.
 */
#include "widgets/publishing_drawer.h"

#include "providers/app_settings_provider.h"
#include "providers/user_provider.h"
#include "widgets/app_shell.h"
#include "widgets/confirm_dialog.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The icon and title are child labels in a layout, not the button's own text, so the accessible
// name is set by hand. Both labels let the mouse through, so that clicks and hover land on the
// button itself.
DrawerMenuItem::DrawerMenuItem(const QString &iconName, const QString &title, const QColor &iconColor, QWidget *parent)
    : QPushButton(parent), m_title(title)
{
    setProperty("role", "menuItem");
    setObjectName(QStringLiteral("DrawerMenuItem"));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(16);
    auto *icon = new QLabel(this);
    icon->setPixmap(Theme::iconPixmap(iconName, iconColor, 22));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *text = new QLabel(title, this);
    text->setFont(Theme::font(15));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    layout->addWidget(text, 1);
}

// The shell may be absent: then there is no logo and the menu holds just the logout entry. Both
// updates run once at the end because the signals report later changes only.
PublishingDrawer::PublishingDrawer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    AppShell *shell = AppShell::instance();
    UserProvider *users = shell ? shell->users() : nullptr;
    AppSettingsProvider *identity = shell ? shell->identity() : nullptr;
    m_identity = identity;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header: the company logo in a white box on the orange gradient.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("DrawerHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(160);
    auto *headerLayout = new QVBoxLayout(header);
    auto *logoBox = new QFrame(header);
    logoBox->setObjectName(QStringLiteral("DrawerLogoBox"));
    auto *logoLayout = new QVBoxLayout(logoBox);
    logoLayout->setContentsMargins(16, 12, 16, 12);
    m_logo = new QLabel(logoBox);
    m_logo->setObjectName(QStringLiteral("DrawerLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    logoLayout->addWidget(m_logo);
    headerLayout->addWidget(logoBox, 0, Qt::AlignCenter);
    outer->addWidget(header);

    // The entries scroll under the header, so that the last one is reachable at any height.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("DrawerScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto *listHolder = new QWidget(m_scroll);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 4, 0, 4);
    m_list->setSpacing(0);
    m_scroll->setWidget(listHolder);
    outer->addWidget(m_scroll, 1);
    // The focused entry stays in view when the list lays out anew (on opening, on a resize).
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (auto *focused = qobject_cast<DrawerMenuItem *>(window()->focusWidget()); focused && isAncestorOf(focused))
            m_scroll->ensureWidgetVisible(focused, 0, 0);
    });

    // The predicates are kept in m_groups and may run after the provider is gone; the QPointer
    // then reads null and the group is hidden.
    QPointer<UserProvider> u(users);
    static const QList<AppShell::MenuSection> noMenu;
    for (const AppShell::MenuSection &section : shell ? shell->menu() : noMenu) {
        addDivider();
        for (const AppShell::MenuGroup &group : section) {
            addGroup([u, shown = group.shown] { return u && shown(*u); });
            for (const AppShell::MenuEntry &entry : group.entries)
                buildMenuItem(entry.icon, entry.open, entry.title);
        }
    }
    addDivider();
    // The logout has its own group that is always shown, so it does not depend on permissions.
    addGroup([] { return true; });
    auto *logout =
        new DrawerMenuItem(QStringLiteral("log-out"), QStringLiteral("تسجيل الخروج"), Theme::error, m_currentGroup);
    m_currentGroup->layout()->addWidget(logout);
    watch(logout);
    connect(logout, &QPushButton::clicked, this, [this] {
        // The signal goes out first, so the menu can close before the confirmation appears.
        emit entryChosen();
        showLogoutDialog(this);
    });
    // The stretch is a layout item without a widget, which is why the walks over m_list check for
    // null.
    m_list->addStretch(1);

    if (users) connect(users, &UserProvider::changed, this, &PublishingDrawer::updateGroups);
    if (identity) connect(identity, &AppSettingsProvider::changed, this, &PublishingDrawer::updateLogo);
    updateGroups();
    updateLogo();
}

// The drawerDivider property is what tells a divider from a group when m_list is walked.
void PublishingDrawer::addDivider()
{
    auto *line = new QFrame(this);
    line->setProperty("role", "divider");
    line->setProperty("drawerDivider", true);
    m_list->addWidget(line);
}

// Entries built after this call go into the new group, through m_currentGroup. The predicate is
// stored but not run here; updateGroups() applies it.
QWidget *PublishingDrawer::addGroup(std::function<bool()> shown)
{
    auto *group = new QWidget(this);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list->addWidget(group);
    m_groups.append({group, std::move(shown)});
    m_currentGroup = group;
    return group;
}

// Adds the entry to the group opened last, or opens one that is always shown if there is none.
// After construction the last group is the logout's, so a later call adds below the logout.
DrawerMenuItem *PublishingDrawer::buildMenuItem(const QString &iconName, PageFactory page, const QString &title)
{
    QWidget *group = m_currentGroup ? m_currentGroup : addGroup([] { return true; });
    auto *item = new DrawerMenuItem(iconName, title, Theme::deepOrange, group);
    group->layout()->addWidget(item);
    watch(item);
    connect(item, &QPushButton::clicked, this, [this, page] {
        AppShell *shell = AppShell::instance();
        QWidget *stack = shell ? shell->screenStack(this) : nullptr;
        // The stack was found before the signal, so nothing the receivers do to the drawer affects
        // the lookup. page() runs only when there is a stack to take the new screen.
        emit entryChosen();
        if (stack) shell->replaceTop(stack, page());
    });
    return item;
}

// The stack is held by a QPointer across the wait, so if it is destroyed while the question is
// open, the answer is dropped. A non-null stack also implies that the shell was found.
QCoro::Task<void> PublishingDrawer::showLogoutDialog(QWidget *context)
{
    AppShell *shell = AppShell::instance();
    QPointer<QWidget> stack(shell ? shell->screenStack(context) : nullptr);
    const bool confirmed = co_await ConfirmDialog::ask(context, QStringLiteral("تأكيد تسجيل الخروج"),
                                                       QStringLiteral("هل أنت متأكد من تسجيل الخروج؟"),
                                                       QStringLiteral("خروج"), QStringLiteral("إلغاء"), true);
    if (!confirmed || !stack) co_return;
    if (UserProvider *users = shell->users()) users->logout();
    shell->showAlone(stack, shell->loginScreen());
}

// A hidden group takes its entries out of visibleEntries() and reachableItems() too.
void PublishingDrawer::updateGroups()
{
    for (const auto &[group, shown] : std::as_const(m_groups))
        group->setVisible(shown());
}

void PublishingDrawer::updateLogo()
{
    if (m_identity) m_logo->setPixmap(m_identity->buildLogo(60));
}

// isHidden() reads a group's own flag, so the result does not depend on the menu being open.
// Dividers are listed even if the groups between them are hidden: one section with all its groups
// hidden gives two "|" in a row, then the logout title.
QStringList PublishingDrawer::visibleEntries() const
{
    QStringList result;
    for (int i = 0; i < m_list->count(); ++i) {
        QWidget *w = m_list->itemAt(i)->widget();
        if (!w) continue;
        if (w->property("drawerDivider").toBool()) {
            result << QStringLiteral("|");
            continue;
        }
        if (w->isHidden()) continue;
        for (auto *item : w->findChildren<DrawerMenuItem *>())
            result << item->title();
    }
    return result;
}

// Searches hidden groups as well, so the result need not be reachable. If two entries share a
// title, the first found is returned; no match gives nullptr.
DrawerMenuItem *PublishingDrawer::item(const QString &title) const
{
    for (auto *item : findChildren<DrawerMenuItem *>()) {
        if (item->title() == title) return item;
    }
    return nullptr;
}

QList<DrawerMenuItem *> PublishingDrawer::reachableItems() const
{
    QList<DrawerMenuItem *> result;
    for (int i = 0; i < m_list->count(); ++i) {
        QWidget *group = m_list->itemAt(i)->widget();
        if (!group || group->isHidden() || group->property("drawerDivider").toBool()) continue;
        for (auto *item : group->findChildren<DrawerMenuItem *>()) {
            if (!item->isHidden() && item->isEnabled()) result << item;
        }
    }
    return result;
}

// With 5 entries, -1 becomes 4, the last; 12 is clamped to 4; -9 becomes -4 and then 0. With no
// reachable entry nothing happens.
void PublishingDrawer::focusEntry(int index)
{
    const QList<DrawerMenuItem *> items = reachableItems();
    if (items.isEmpty()) return;
    if (index < 0) index += items.size();
    DrawerMenuItem *item = items.value(qBound(0, index, int(items.size()) - 1));
    item->setFocus(Qt::TabFocusReason);
    m_scroll->ensureWidgetVisible(item, 0, 0);
}

void PublishingDrawer::moveFocus(int step)
{
    const QList<DrawerMenuItem *> items = reachableItems();
    if (items.isEmpty()) return;
    // No focused entry, or one that is no longer reachable, gives -1. The move then enters the
    // list at its first entry for a step forward and at its last for a step back.
    const int at = int(items.indexOf(qobject_cast<DrawerMenuItem *>(window()->focusWidget())));
    if (at < 0) {
        focusEntry(step > 0 ? 0 : -1);
        return;
    }
    const int n = int(items.size());
    // In C++ the remainder keeps the sign, so n is added before a second one. With 5 entries, a
    // step back from 0 gives -1 and then 4; a step forward from 4 gives 0.
    focusEntry(((at + step) % n + n) % n);
}

// Key presses go to the focused entry, not to the drawer, so an entry needs this filter for
// eventFilter() to see them.
void PublishingDrawer::watch(DrawerMenuItem *item)
{
    item->installEventFilter(this);
}

// QWidget passes a child's focus move up to its parent, so this catches moves that eventFilter()
// did not handle. Returning true even with no reachable entry keeps the focus from moving on.
bool PublishingDrawer::focusNextPrevChild(bool next)
{
    if (isHidden()) return QWidget::focusNextPrevChild(next);
    moveFocus(next ? 1 : -1);
    return true;
}

// Returning true stops the key from reaching the entry. Space is not listed, so it goes on to the
// button, which presses itself.
bool PublishingDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !qobject_cast<DrawerMenuItem *>(watched))
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the numeric keypad carries KeypadModifier; without this mask it would fail the
    // NoModifier test below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Down: moveFocus(1); return true;
    case Qt::Key_Up: moveFocus(-1); return true;
    case Qt::Key_Tab:
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) break;
        moveFocus(modifiers & Qt::ShiftModifier ? -1 : 1);
        return true;
    case Qt::Key_Backtab: moveFocus(-1); return true;
    case Qt::Key_Home: focusEntry(0); return true;
    case Qt::Key_End: focusEntry(-1); return true;
    case Qt::Key_Escape: emit closeRequested(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier) {
            static_cast<DrawerMenuItem *>(watched)->click();
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
