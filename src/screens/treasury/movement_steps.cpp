/*
 * Queues the reads a screen needs on opening, and takes a movement's save and delete through
 * ActionRunner as coroutines. Both coroutines wait at a point where their window may go away, so
 * they hold the widget in a QPointer and test it again after the wait.
 */
#include "screens/treasury/movement_steps.h"

#include "providers/accounting_provider.h"
#include "providers/publishing_provider.h"
#include "screens/treasury/movement_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/list_screen.h"
#include "widgets/kit/quiet_load.h"

#include <QPushButton>
#include <QTimer>

namespace MovementSteps {

void startOpeningLoads(QObject *context, PublishingProvider *store, AccountingProvider *accounting, Fetch list)
{
    QPointer<PublishingProvider> guard(store);
    QPointer<AccountingProvider> books(accounting);
    // The zero timer fires once control is back in the event loop, and is dropped if `context` is
    // destroyed first.
    QTimer::singleShot(0, context, [guard, books, list] {
        QuietLoad::reload(guard, list);
        QuietLoad::reload(guard, &PublishingProvider::fetchClients);
        QuietLoad::reload(books, &AccountingProvider::loadData);
    });
}

QCoro::Task<void> saveFromDialog(QWidget *screen, QPointer<MovementDialog> dialog, QString successText,
                                 ActionRunner::Work work)
{
    if (!dialog) co_return;
    ActionRunner::Options options{.triggers = {dialog->saveButton(), dialog->cancelButton()},
                                  .successText = std::move(successText),
                                  .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(screen, std::move(options), std::move(work));
    // Any outcome but Done leaves the dialog open; it may also have been destroyed during the
    // save, hence the second test.
    if (outcome == ActionRunner::Outcome::Done && dialog) dialog->accept();
}

QCoro::Task<void> confirmDelete(ListScreen *screen, QString question, std::function<int()> rowOf,
                                ActionRunner::Work work)
{
    QPointer<ListScreen> self(screen);
    const bool confirmed = co_await ConfirmDialog::ask(screen, QStringLiteral("تأكيد الحذف"), question,
                                                       QStringLiteral("حذف"), QStringLiteral("إلغاء"));
    if (!confirmed || !self) co_return;
    // Looked up only after the answer, since the rows may have changed while the question stood; a
    // negative row ends here without running `work`.
    const int row = rowOf();
    if (row < 0) co_return;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في الحذف: ")};
    co_await self->runRowWork(row, std::move(options), std::move(work));
}

} // namespace MovementSteps
