#pragma once
// Base of the program's dialogs: a white card with an optional icon and title at the top,
// a content area and a row of actions at the bottom. A dialog that may not be dismissed
// has no close button and ignores Escape; the others close on Escape as on "cancel".
#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariant>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class AppDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AppDialog(QWidget *parent, bool dismissible = true);

    // Icon (a name of the line-icon set) and title shown at the top; also the window title.
    void setHeading(const QString &title, const QString &iconName = {}, const QColor &iconColor = {});
    QLabel *titleLabel() const { return m_title; }
    QVBoxLayout *contentLayout() const { return m_content; }
    // Adds an action button at the end of the action row; `kind` selects its look.
    QPushButton *addAction(const QString &text, const QString &kind = {});
    // The top of the action row (the dialog's height when it has none laid out): notices
    // stand above it, so as not to cover the dialog's own buttons.
    int actionsTop() const;

    // Opens the dialog (window-modal, without a nested event loop) and completes with its
    // result when it closes; completes with QDialog::Rejected when it is destroyed first.
    static QCoro::Task<int> openAndWait(QDialog *dialog);

    // An editor that holds work: Escape and the window's close button first ask whether to
    // drop it ("الغاء", through discard(), closes at once). The work is any field changed
    // since the dialog was first shown, or what `holdsWork` reports (lines typed, rows
    // added after opening).
    void askBeforeDiscard(std::function<bool()> holdsWork = {});
    bool holdsWork() const;
    // Closes as rejected without asking.
    void discard();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Shrinks the dialog (down to its minimum) so that it and its frame fit the screen.
    void keepWithinScreen();

private:
    // A click on no control (the empty space of a form) leaves the keyboard where it was.
    void keepFocusOnClicksBetweenFields();
    QCoro::Task<void> confirmDiscard();
    QList<QPair<QPointer<QWidget>, QVariant>> fieldValues() const;

    bool m_dismissible;
    bool m_guarded = false;
    bool m_asking = false;
    bool m_shownOnce = false;
    std::function<bool()> m_holdsWork;
    QList<QPair<QPointer<QWidget>, QVariant>> m_opening;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_content = nullptr;
    QHBoxLayout *m_actions = nullptr;
};
