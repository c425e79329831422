/*
 * Builds the common dialog frame and decides when a dialog may close. The first show records the
 * field values; a later Escape or window close compares them with the current ones and, if work
 * would be lost, starts a coroutine that asks first. That question, like other awaited dialogs,
 * runs through openAndWait, which turns the dialog's finished or destroyed signal into a resumed
 * coroutine. Closing paths that must not ask call QDialog::reject directly, past the override
 * here.
 */
#include "widgets/app_dialog.h"

#include "widgets/confirm_dialog.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>

AppDialog::AppDialog(QWidget *parent, bool dismissible)
    : QDialog(parent ? parent->window() : nullptr), m_dismissible(dismissible)
{
    // The dialog deletes itself on close, so it must be created with new, and pointers to it must
    // not be kept past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // CustomizeWindowHint drops the default title bar buttons, so the close button appears only
    // when it is added below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dismissible) flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(16);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->hide();
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("DialogTitle"));
    m_title->setWordWrap(true);
    m_title->hide();
    heading->addWidget(m_icon);
    heading->addWidget(m_title, 1);
    outer->addLayout(heading);

    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    outer->addLayout(m_content, 1);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    // The stretch comes first and takes the spare width, which keeps later buttons together at the
    // end of the row.
    m_actions->addStretch(1);
    outer->addLayout(m_actions);
}

void AppDialog::setHeading(const QString &title, const QString &iconName, const QColor &iconColor)
{
    setWindowTitle(title);
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    if (!iconName.isEmpty()) {
        m_icon->setPixmap(Theme::iconPixmap(iconName, iconColor.isValid() ? iconColor : Theme::primary, 28));
        m_icon->show();
    } else {
        m_icon->hide();
    }
}

QPushButton *AppDialog::addAction(const QString &text, const QString &kind)
{
    auto *button = new QPushButton(text, this);
    // Push buttons in a QDialog are auto-default otherwise, and Enter in a field could press one.
    button->setAutoDefault(false);
    if (!kind.isEmpty()) button->setProperty("kind", kind);
    button->setMinimumHeight(40);
    m_actions->addWidget(button);
    return button;
}

int AppDialog::actionsTop() const
{
    const QRect row = m_actions->geometry();
    return row.isValid() && row.height() > 0 ? row.top() : height();
}

void AppDialog::reject()
{
    if (!m_dismissible) return;
    if (m_guarded && holdsWork()) {
        // While the question is open, a further attempt to close is swallowed instead of opening a
        // second one.
        if (!m_asking) confirmDiscard();
        return;
    }
    QDialog::reject();
}

void AppDialog::discard()
{
    // The base call skips both the dismissible check and the guard in the override.
    QDialog::reject();
}

void AppDialog::closeEvent(QCloseEvent *event)
{
    // A dialog that may not be dismissed closes here only once its result is Accepted.
    if (!m_dismissible && result() != Accepted) {
        event->ignore();
        return;
    }
    if (m_guarded && isVisible() && holdsWork()) {
        event->ignore();
        if (!m_asking) confirmDiscard();
        return;
    }
    QDialog::closeEvent(event);
}

void AppDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    keepFocusOnClicksBetweenFields();
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Values set before the first show count as the starting state, and showing the dialog
        // again does not renew them.
        m_opening = fieldValues();
        keepWithinScreen();
    }
}

void AppDialog::keepWithinScreen()
{
    // The window manager puts a frame round the dialog as it does round the main window: a
    // dialog as tall as the screen had its buttons below the screen's edge. The main window's
    // frame tells how much room that takes (none where there is no window manager).
    const QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *shownOn = main && main->screen() ? main->screen() : screen();
    if (!shownOn) return;
    const QSize frame = main && main->isVisible() ? main->frameGeometry().size() - main->size() : QSize(0, 0);
    // With 1366x728 available and a frame adding 2x38, the room is 1364x690, so a 600x720 dialog
    // becomes 600x690. The inner expandedTo stops a negative frame size from adding room; the
    // outer one keeps the target from going under the minimum size.
    const QSize room = (shownOn->availableGeometry().size() - frame.expandedTo({0, 0})).expandedTo(minimumSize());
    if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
}

void AppDialog::keepFocusOnClicksBetweenFields()
{
    // A click goes to the nearest widget up the chain that takes focus by click: over a
    // scrolling form's empty space that is the scroll area, which took the keyboard from the
    // field being typed in. Tab still reaches it.
    const auto areas = findChildren<QScrollArea *>();
    for (QScrollArea *area : areas)
        if (area->focusPolicy() & Qt::ClickFocus) area->setFocusPolicy(Qt::TabFocus);
}

void AppDialog::askBeforeDiscard(std::function<bool()> holdsWork)
{
    // Without a callback, only the comparison of field values can report work.
    m_guarded = true;
    m_holdsWork = std::move(holdsWork);
}

QList<QPair<QPointer<QWidget>, QVariant>> AppDialog::fieldValues() const
{
    QList<QPair<QPointer<QWidget>, QVariant>> values;
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // findChildren also descends into child dialogs, whose fields are not part of this one.
        if (w->window() != this) continue;
        QVariant value;
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // The line edits inside combo and spin boxes are read through their box.
            if (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                continue;
            value = edit->text();
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            value = combo->currentIndex();
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
            value = spin->text();
        } else if (auto *text = qobject_cast<QPlainTextEdit *>(w)) {
            value = text->toPlainText();
        } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
            // Read-only rich text is display, not input, so a change in it is not the user's work.
            if (rich->isReadOnly()) continue;
            value = rich->toPlainText();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->isCheckable()) {
            value = button->isChecked();
        } else {
            continue;
        }
        values.append({QPointer<QWidget>(w), value});
    }
    return values;
}

bool AppDialog::holdsWork() const
{
    if (m_holdsWork && m_holdsWork()) return true;
    if (!m_shownOnce) return false;
    const auto now = fieldValues();
    // Fields are matched by widget, not by position, so added or removed ones do not shift the
    // comparison. A field changed from 10 to 12 and back to 10 holds no work. Fields created after
    // the first show are not in m_opening and need the callback to be noticed.
    for (const auto &[widget, value] : std::as_const(m_opening)) {
        // The QPointer is null once its field has been deleted.
        if (!widget) continue;
        for (const auto &[current, currentValue] : now)
            if (current == widget) {
                if (currentValue != value) return true;
                break;
            }
    }
    return false;
}

QCoro::Task<void> AppDialog::confirmDiscard()
{
    // The dialog may be destroyed while the question is open. The check after the wait must come
    // before any member is touched, as the coroutine outlives the object.
    QPointer<AppDialog> self(this);
    m_asking = true;
    auto *question = new ConfirmDialog(this, QStringLiteral("إغلاق بدون حفظ"),
                                       QStringLiteral("توجد بيانات لم يتم حفظها، هل تريد الإغلاق وفقدان ما تم إدخاله؟"),
                                       QStringLiteral("إغلاق بدون حفظ"), QStringLiteral("متابعة التعديل"));
    question->setObjectName(QStringLiteral("DiscardQuestion"));
    const int answer = co_await openAndWait(question);
    if (!self) co_return;
    m_asking = false;
    // The answer is already given, so the base reject is used; the override would find the same
    // work and ask again. A question destroyed unanswered yields Rejected and leaves the dialog
    // open.
    if (answer == QDialog::Accepted) QDialog::reject();
}

namespace {
// Resumes the awaiting coroutine when the dialog finishes or is destroyed, whichever
// comes first, exactly once.
struct DialogAwaiter
{
    // Shared with the signal connections, because the awaiter lives in the coroutine's frame and
    // may be gone when a later signal arrives.
    struct State
    {
        std::coroutine_handle<> handle;
        int result = QDialog::Rejected;
        bool done = false;
    };
    QPointer<QDialog> dialog;
    std::shared_ptr<State> state = std::make_shared<State>();

    // If the dialog was destroyed while opening, there is no signal left to wait for: the
    // coroutine goes on at once with Rejected.
    bool await_ready() const { return dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        state->handle = handle;
        auto finish = [s = state](int r) {
            if (s->done) return;
            // Set before resuming, since the resumed code may destroy the dialog and enter here
            // again. After an accept, the later destroyed signal would otherwise replace the
            // result with Rejected and resume a second time.
            s->done = true;
            s->result = r;
            // The connections stay (they only hold the state); the flag makes this run once.
            s->handle.resume();
        };
        QObject::connect(dialog, &QDialog::finished, finish);
        QObject::connect(dialog, &QObject::destroyed, [finish] { finish(QDialog::Rejected); });
    }
    int await_resume() const { return state->result; }
};
}

QCoro::Task<int> AppDialog::openAndWait(QDialog *dialog)
{
    // A named awaiter: GCC 12 mishandles temporaries with members in a co_await expression.
    DialogAwaiter awaiter;
    // Stored before open() so that the QPointer notices a dialog destroyed during that call.
    awaiter.dialog = dialog;
    dialog->open();
    const int result = co_await awaiter;
    co_return result;
}
