#pragma once
// The side menu through which every working screen is reached: the company logo, then
// groups of entries shown by the logged-in user's permissions, and the logout.
#include <QCoroTask>
#include <QPushButton>
#include <QWidget>
#include <functional>

class QLabel;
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
    QLabel *logoLabel() const { return m_logo; }

signals:
    // An entry was chosen: the frame closes the menu.
    void entryChosen();

private:
    void addDivider();
    QWidget *addGroup(std::function<bool()> shown);
    void updateGroups();
    void updateLogo();

    QVBoxLayout *m_list = nullptr;
    QWidget *m_currentGroup = nullptr;
    QLabel *m_logo = nullptr;
    QList<QPair<QWidget *, std::function<bool()>>> m_groups;
};
