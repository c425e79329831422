#pragma once
// The side menu through which every working screen is reached: the company logo, then
// groups of entries shown by the logged-in user's permissions, and the logout.
#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

class AppSettingsProvider;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One line of the menu: a deep-orange icon and the title.
class DrawerMenuItem : public QPushButton
{
    Q_OBJECT
public:
    DrawerMenuItem(const QString &iconName, const QString &title, const QColor &iconColor, QWidget *parent);
    QString title() const { return m_title; }

private:
    QString m_title;
};

class PublishingDrawer : public QWidget
{
    Q_OBJECT
public:
    explicit PublishingDrawer(QWidget *parent = nullptr);

    using PageFactory = std::function<QWidget *()>;
    // A menu line whose tap replaces the current screen with the page `page` makes.
    DrawerMenuItem *buildMenuItem(const QString &iconName, PageFactory page, const QString &title);
    // The logout confirmation; on "خروج" logs out and shows the login screen alone.
    static QCoro::Task<void> showLogoutDialog(QWidget *context);

    // Titles of the entries a user sees now, top to bottom ("|" marks a divider).
    QStringList visibleEntries() const;
    DrawerMenuItem *item(const QString &title) const;
    // The entries a user can reach now, top to bottom (the logout last).
    QList<DrawerMenuItem *> reachableItems() const;
    QLabel *logoLabel() const { return m_logo; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Puts the focus on the reachable entry at `index` (a negative index counts from the
    // end) and scrolls it into view.
    void focusEntry(int index);

signals:
    // An entry was chosen: the frame closes the menu.
    void entryChosen();
    // Escape in the menu: the frame closes it.
    void closeRequested();

protected:
    // The keyboard in the open menu: Up and Down (and Tab, Shift+Tab) move between the
    // entries and wrap, Home and End go to the first and last, Escape asks to close; Enter
    // and Space press the entry. The focus never leaves the menu by Tab.
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void watch(DrawerMenuItem *item);
    void moveFocus(int step);
    void addDivider();
    QWidget *addGroup(std::function<bool()> shown);
    void updateGroups();
    void updateLogo();

    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_currentGroup = nullptr;
    QLabel *m_logo = nullptr;
    // The identity store whose logo the header shows; none without a shell.
    QPointer<AppSettingsProvider> m_identity;
    QList<QPair<QWidget *, std::function<bool()>>> m_groups;
};
