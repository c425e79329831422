#pragma once
// Base of the program's dialogs: a white card with an optional icon and title at the top,
// a content area and a row of actions at the bottom. A dialog that may not be dismissed
// has no close button and ignores Escape; the others close on Escape as on "cancel".
#include <QCoroTask>
#include <QDialog>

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
    bool isDismissible() const { return m_dismissible; }

    // Opens the dialog (window-modal, without a nested event loop) and completes with its
    // result when it closes; completes with QDialog::Rejected when it is destroyed first.
    static QCoro::Task<int> openAndWait(QDialog *dialog);

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_dismissible;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_content = nullptr;
    QHBoxLayout *m_actions = nullptr;
};
