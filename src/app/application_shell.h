#pragma once
// The application's answers to what the widgets ask of it (see widgets/app_shell.h).
#include "widgets/app_shell.h"

class ApplicationShell : public AppShell
{
public:
    UserProvider *users() const override;
    AppSettingsProvider *identity() const override;
    PublishingProvider *publishing() const override;

    const QList<MenuSection> &menu() const override;
    QWidget *homeScreen() const override;
    QWidget *loginScreen() const override;

    QWidget *screenStack(const QWidget *widget) const override;
    void replaceTop(QWidget *stack, QWidget *screen) const override;
    void showAlone(QWidget *stack, QWidget *screen) const override;
    void pop(QWidget *stack, QWidget *screen) const override;

    // Sets the one shell of the process as AppShell's.
    static void install();
};
