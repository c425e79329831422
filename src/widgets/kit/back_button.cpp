/*
 * Rewires a frame's menu button to run a given callback and, if asked, lets Escape run it too.
 * closesScreen() joins this to closeScreen(), which finds the screen's stack through the
 * application's shell and pops the screen there. Without a shell or a stack nothing happens.
 */
#include "widgets/kit/back_button.h"

#include "widgets/app_shell.h"
#include "widgets/screen_frame.h"
#include "widgets/theme.h"

#include <QKeyEvent>
#include <QToolButton>

namespace BackButton {

namespace {

// Escape that nothing inside the screen took (an open list's search field empties itself
// first) goes back.
class EscapeGoesBack : public QObject
{
public:
    EscapeGoesBack(QWidget *screen, std::function<void()> back)
        : QObject(screen), m_screen(screen), m_back(std::move(back))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key press reaches the frame itself when it has the focus or when a focused child
        // ignored the event and Qt passed it up, so a child that accepts Escape keeps it.
        if (watched == m_screen && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_back();
            return true;
        }
        return false;
    }

private:
    QWidget *m_screen;
    std::function<void()> m_back;
};

} // namespace

void replaceMenuButton(ScreenFrame *frame, std::function<void()> back, Escape escape)
{
    QToolButton *button = frame->menuButton();
    // The frame opens its side menu from this button; these screens go back instead.
    QObject::disconnect(button, &QToolButton::clicked, frame, nullptr);
    button->setObjectName(QStringLiteral("BackButton"));
    button->setIcon(Theme::icon(QStringLiteral("arrow-left"), Theme::white));
    button->setToolTip(QStringLiteral("رجوع"));
    button->setAccessibleName(QStringLiteral("رجوع"));
    QObject::connect(button, &QToolButton::clicked, frame, [back] { back(); });
    // The click's lambda holds its own copy, so `back` can be moved here.
    if (escape == Escape::GoesBack) frame->installEventFilter(new EscapeGoesBack(frame, std::move(back)));
}

void closesScreen(ScreenFrame *frame)
{
    replaceMenuButton(
        frame, [frame] { closeScreen(frame); }, Escape::GoesBack);
}

void closeScreen(QWidget *screen)
{
    const AppShell *shell = AppShell::instance();
    if (!shell) return;
    if (QWidget *stack = shell->screenStack(screen)) shell->pop(stack, screen);
}

} // namespace BackButton
