/*
 * Checks a permission, and runs a coroutine with its triggers disabled and a spinner over the
 * window. run() clears the old red notice, marks the action busy, awaits the work, then turns an
 * exception, a returned message or a plain finish into a notice and an Outcome. It does not call
 * permit(), so the caller asks first.
 */
#include "widgets/kit/action_runner.h"

#include "providers/user_provider.h"
#include "services/error_text.h"
#include "widgets/app_shell.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"

#include <QTimer>

namespace ActionRunner {

// Without a shell or a user store, a key that is not empty is refused.
bool permit(QWidget *context, const QString &key, const QString &label)
{
    if (key.isEmpty()) return true;
    AppShell *shell = AppShell::instance();
    UserProvider *users = shell ? shell->users() : nullptr;
    if (users && users->hasPermission(key)) return true;
    UserProvider::showPermissionDeniedDialog(context, label);
    return false;
}

namespace {
void setBusy(const Options &options, bool busy)
{
    for (const QPointer<QWidget> &trigger : options.triggers)
        if (trigger) trigger->setEnabled(!busy);
    if (options.busy) options.busy(busy);
}
} // namespace

void clearFailureNotice(QWidget *context)
{
    if (SnackBar *old = SnackBar::current(context); old && old->kind() == SnackBar::Kind::Error) old->dismiss();
}

WorkSpinner::WorkSpinner(QWidget *context)
{
    if (!context) return;
    auto *spinner = new Spinner(context->window(), 40);
    m_spinner = spinner;
    spinner->setObjectName(QStringLiteral("workSpinner"));
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner->hide();
    // The spinner is the timer's context, so deleting it within the 300 ms cancels the call and
    // quick work shows nothing.
    QTimer::singleShot(300, spinner, [spinner] {
        const QWidget *window = spinner->parentWidget();
        for (const Spinner *other : window->findChildren<Spinner *>())
            if (other != spinner && other->isVisible()) return;
        spinner->resize(spinner->sizeHint());
        spinner->move((window->width() - spinner->width()) / 2, (window->height() - spinner->height()) / 2);
        spinner->raise();
        spinner->show();
    });
}

WorkSpinner::~WorkSpinner()
{
    // The pointer is null when the window went first and took its child along; deleting null does
    // nothing.
    delete m_spinner.data();
}

QCoro::Task<Outcome> run(QWidget *context, Options options, Work work)
{
    QPointer<QWidget> screen(context);
    clearFailureNotice(context);
    setBusy(options, true);
    std::optional<QString> rejected;
    QString failure;
    bool failed = false;
    {
        // Lives in its own block so that the spinner is gone before a notice is shown.
        const WorkSpinner spinner(context);
        try {
            rejected = co_await work();
        } catch (const std::exception &e) {
            failed = true;
            // A save that may have been stored is not told as failed.
            failure = outcomeUnknown(e) ? errorText(e) : options.failurePrefix + errorText(e);
        }
    }
    // The screen may have been deleted during the await, which leaves `context` dangling; only the
    // QPointer can tell. The busy callback is not told false in that case.
    if (!screen) co_return Outcome::Gone;
    setBusy(options, false);
    if (failed) {
        if (options.failed)
            options.failed(failure);
        else
            SnackBar::error(screen, failure);
        co_return Outcome::Failed;
    }
    if (rejected) {
        SnackBar::error(screen, *rejected);
        co_return Outcome::Rejected;
    }
    if (!options.successText.isEmpty()) SnackBar::success(screen, options.successText);
    co_return Outcome::Done;
}

} // namespace ActionRunner
