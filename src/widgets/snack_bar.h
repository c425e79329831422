#pragma once
// Short notices at the bottom of the window the user is working in (the active modal
// dialog while one is open, whose notices pass to the window behind it when it closes):
// green for success, red for failure.
// A notice belongs to the screen that raised it (the screen of the stack holding its
// context, else the one shown): it goes when that screen leaves or is covered.
// A notice stays 4 seconds unless told otherwise; a failure, and one with an action (such
// as "فتح"), stays until the user closes it, takes the action or acts again (a new notice
// replaces the one on screen; a new try takes away the failure of the last). A refusal of
// what was just typed is red for 4 seconds and goes with the window it was shown over.
// Closing a notice gives the keyboard back to the widget that had it before the notice did.
#include <QFrame>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

class SnackBar : public QFrame
{
    Q_OBJECT
public:
    enum class Kind { Success, Error, Info, Warning };
    static constexpr int defaultDurationMs = 4000;
    static constexpr int longDurationMs = 6000;

    static SnackBar *show(QWidget *context, const QString &text, Kind kind = Kind::Success,
                          int durationMs = defaultDurationMs);
    static SnackBar *success(QWidget *context, const QString &text, int durationMs = defaultDurationMs);
    // Stays until closed (its close button), replaced, or its screen leaves.
    static SnackBar *error(QWidget *context, const QString &text);
    // A refusal of what was just typed into a form (a line the editor would not add): red,
    // 4 seconds, with a close button. It belongs to the window it was shown over and goes
    // when that window closes, or when withdrawn (withdrawRefusal).
    static SnackBar *refusal(QWidget *context, const QString &text);
    // Takes away the refusal over the window of `context`, if one is shown (the entry was
    // put right or a line was added); any other notice stays.
    static void withdrawRefusal(QWidget *context);
    // A notice with an action; it stays until dismissed (its close button) or the action.
    static SnackBar *showWithAction(QWidget *context, const QString &text, const QString &actionText,
                                    std::function<void()> action, Kind kind = Kind::Success);

    // A file written to the user's folders: `text` followed by its path, with "فتح", which
    // opens it with the system's application (or runs `open` when given).
    static SnackBar *fileSaved(QWidget *context, const QString &text, const QString &path,
                               std::function<void()> open = {});

    // The notice on the window of `context`, if any.
    static SnackBar *current(QWidget *context);

    QString text() const;
    // The screen it belongs to; null when it was raised outside any screen stack.
    QWidget *screen() const { return m_screen; }
    Kind kind() const { return m_kind; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *closeButton() const { return m_close; }
    int durationMs() const { return m_durationMs; }
    void dismiss();
    ~SnackBar() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar(QWidget *host, const QString &text, Kind kind, int durationMs);
    void place();
    void moveOn();
    void addCloseButton();
    void belongTo(QWidget *screen);
    void expireAfter(int durationMs);
    void noteFocus(QWidget *old, QWidget *now);

    Kind m_kind;
    int m_durationMs;
    QLabel *m_label;
    QPushButton *m_action = nullptr;
    QPushButton *m_close = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_screen;
    // The widget that had the keyboard when the notice took it (its close or action button).
    QPointer<QWidget> m_focusBack;
    bool m_refusal = false;
};
