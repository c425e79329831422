#pragma once
// The home screen after login: the company name and logo, the logged-in user's name, the
// side menu, and an immediate logout.
#include "widgets/screen_frame.h"

#include <QPair>

class AppSettingsProvider;
class ScaledTextLabel;
class QLabel;
class QPushButton;
class UserProvider;

class PublishingDashboardPage : public ScreenFrame
{
    Q_OBJECT
public:
    PublishingDashboardPage(UserProvider *users, AppSettingsProvider *identity, QWidget *parent = nullptr);

    // The company name as one or two lines (CompanyName::companyNameLines).
    static QPair<QString, QString> companyNameLines(const QString &companyName);

    QStringList shownNameLines() const;
    QPushButton *logoutButton() const { return m_logout; }
    QLabel *logoLabel() const { return m_logo; }

private:
    void render();
    void logout();

    UserProvider *m_users;
    AppSettingsProvider *m_identity;
    ScaledTextLabel *m_line1;
    ScaledTextLabel *m_line2;
    QLabel *m_logo;
    QPushButton *m_logout;
};
