#pragma once
// The stack of screens in the main window. Screens are plain widgets; the navigator owns
// them and deletes a screen (later, so that a slot of the screen may call these) when it
// leaves the stack.
#include <QList>
#include <QStackedWidget>

class Navigator : public QStackedWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);

    // The navigator that shows `widget` (its nearest ancestor), else the one of the main
    // window. Dialogs and pop-ups find the navigator of the window below them.
    static Navigator *of(const QWidget *widget);
    // The main window's navigator (set by the application when it opens its window; kept
    // until that navigator is deleted), so the screens need not know the application.
    static void setMain(Navigator *navigator);

    // Put `screen` on top; the screens below stay.
    void push(QWidget *screen);
    // Replace the top screen with `screen`; the screens below it stay.
    void replace(QWidget *screen);
    // Remove every screen and show `screen` alone.
    void clearAndShow(QWidget *screen);
    // Remove the top screen; false (nothing done) when it is the last one.
    bool pop();

    // False once `widget` or a screen holding it has left its navigator (it may not be
    // deleted yet): an awaited operation must not touch such a screen any more.
    static bool isMounted(const QWidget *widget);

    QWidget *current() const;
    int depth() const { return m_screens.size(); }
    const QList<QWidget *> &screens() const { return m_screens; }

    // The least room the window must give: the screen shown (not those below it), and never
    // more than the window's screen holds. A screen that needs more is squeezed rather than
    // growing the window past the screen, where it would stay (and be remembered).
    QSize minimumSizeHint() const override;

signals:
    void screenChanged(QWidget *screen);

private:
    void discard(QWidget *screen);
    void show(QWidget *screen);

    QList<QWidget *> m_screens;
};
