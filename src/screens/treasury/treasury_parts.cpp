/*
 * Builds and fills the totals footer, refills menus in place without signalling, and starts the
 * loads, saves and deletes of a movement. The loads are detached coroutines: startLoad and
 * startOpeningLoads go through runQuietly, which swallows exceptions because nobody awaits the
 * result. Code that runs after a wait or from the event loop reaches stores, screen and dialog
 * through QPointer, as they may be gone by then.
 */
#include "screens/treasury/treasury_parts.h"

#include "app/theme.h"

#include "models/publishing_client_model.h"
#include "providers/accounting_provider.h"
#include "providers/publishing_provider.h"
#include "screens/treasury/movement_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/list_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace TreasuryParts {

namespace {
// Returns the value label only; its parent is the item widget, which addFigures relies on to find
// the footer.
QLabel *totalItem(QHBoxLayout *layout, const QString &caption, const QString &colour, bool main, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *column = new QVBoxLayout(item);
    auto *title = new QLabel(caption, item);
    title->setAlignment(Qt::AlignCenter);
    title->setProperty("role", "onDark");
    auto *value = new QLabel(item);
    value->setAlignment(Qt::AlignCenter);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    QFont font = Theme::scaled(value->font(), main ? 1.6 : 1.25);
    font.setBold(true);
    value->setFont(font);
    if (main) {
        title->setFont(Theme::scaled(title->font(), 1.2));
    }
    column->addWidget(title);
    column->addWidget(value);
    // The same stretch of 1 for each item shares the width equally, whatever the length of the
    // figures.
    layout->addWidget(item, 1);
    return value;
}
} // namespace

Figures addFigures(QHBoxLayout *layout, const QString &inCaption, const QString &outCaption, QWidget *parent)
{
    Figures f;
    f.in = totalItem(layout, inCaption, Palette::css(Palette::green600), false, parent);
    f.out = totalItem(layout, outCaption, Palette::css(Palette::red600), false, parent);
    f.balance = totalItem(layout, QStringLiteral("الرصيد الحالي"), Palette::css(Palette::blue400), true, parent);
    // Two steps up from the label: first its item, then the widget holding the items. It is read
    // after addWidget, which may reparent an item to the layout's own widget.
    f.footer = f.in->parentWidget()->parentWidget();
    return f;
}

void showFigures(const Figures &figures, const QStringList &in, const QStringList &out, const QStringList &balance,
                 bool visible)
{
    // An empty list gives an empty label, and two entries give two lines. The texts are set even
    // when the footer is being hidden.
    figures.in->setText(in.join(QLatin1Char('\n')));
    figures.out->setText(out.join(QLatin1Char('\n')));
    figures.balance->setText(balance.join(QLatin1Char('\n')));
    figures.footer->setVisible(visible);
}

void fillParties(QComboBox *box, const QList<PublishingClient> &parties, QStringList &ids)
{
    // Must be read before `ids` is cleared, and `ids` must still be the list of the previous fill:
    // position 2 in the menu is ids[1]. At position 0 nothing is remembered.
    const QString chosen = box->currentIndex() > 0 ? ids.value(box->currentIndex() - 1) : QString();
    const QSignalBlocker block(box);
    while (box->count() > 1) box->removeItem(1);
    ids.clear();
    // Stays 0, the "all" entry, when the chosen party is no longer in the list.
    int keep = 0;
    for (const PublishingClient &p : parties) {
        box->addItem(p.companyName);
        ids.append(p.id);
        // The entry just added is the last one, so the first party, with the box now counting 2,
        // sits at position 1.
        if (!chosen.isEmpty() && p.id == chosen) keep = box->count() - 1;
    }
    box->setCurrentIndex(keep);
}

void fillChoices(QComboBox *box, const QStringList &choices)
{
    const QString chosen = box->currentText();
    // Removing entries moves the current index; blocked, a refill is not taken for a choice by the
    // user.
    const QSignalBlocker block(box);
    while (box->count() > 1) box->removeItem(1);
    // Starts at 1 because the box keeps its own first entry: three choices add two entries.
    for (int i = 1; i < choices.size(); ++i) box->addItem(choices.at(i));
    // Matched by text, as these entries have no ids; a text that is gone gives -1 and falls back
    // to the first entry.
    const int keep = box->findText(chosen);
    box->setCurrentIndex(keep < 0 ? 0 : keep);
}

// `load` is taken by value on purpose: a lambda coroutine reads its captures from the closure, and
// this frame keeps the closure alive until the load has ended. A reference would dangle at the
// first wait.
QCoro::Task<void> runQuietly(std::function<QCoro::Task<void>()> load)
{
    try {
        co_await load();
    } catch (...) {
    }
}

void startLoad(PublishingProvider *store, Fetch list)
{
    QPointer<PublishingProvider> guard(store);
    runQuietly([guard, list]() -> QCoro::Task<void> {
        // The store is tested just before the call. data() is needed because QPointer offers no
        // ->* for a member function pointer.
        if (guard) co_await (guard.data()->*list)();
    });
}

void startOpeningLoads(QObject *context, PublishingProvider *store, AccountingProvider *accounting, Fetch list)
{
    QPointer<PublishingProvider> guard(store);
    QPointer<AccountingProvider> books(accounting);
    // The three loads start one after another without waiting, so they overlap and may finish in
    // any order.
    QTimer::singleShot(0, context, [guard, books, list] {
        startLoad(guard, list);
        startLoad(guard, &PublishingProvider::fetchClients);
        runQuietly([books]() -> QCoro::Task<void> {
            if (books) co_await books->loadData();
        });
    });
}

QCoro::Task<void> saveFromDialog(QWidget *screen, QPointer<MovementDialog> dialog, QString successText,
                                 ActionRunner::Work work)
{
    if (!dialog) co_return;
    // The buttons are read from the dialog now, while it is known to exist.
    ActionRunner::Options options{.triggers = {dialog->saveButton(), dialog->cancelButton()},
                                  .successText = std::move(successText),
                                  .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(screen, std::move(options), std::move(work));
    // Tested again because the dialog can be destroyed while the save is awaited.
    if (outcome == ActionRunner::Outcome::Done && dialog) dialog->accept();
}

QCoro::Task<void> confirmDelete(ListScreen *screen, QString question, std::function<int()> rowOf,
                                ActionRunner::Work work)
{
    QPointer<ListScreen> self(screen);
    const bool confirmed = co_await ConfirmDialog::ask(screen, QStringLiteral("تأكيد الحذف"), question,
                                                       QStringLiteral("حذف"), QStringLiteral("إلغاء"));
    // A refusal and a screen destroyed during the question both end here, before `self` is used.
    if (!confirmed || !self) co_return;
    const int row = rowOf();
    if (row < 0) co_return;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في الحذف: ")};
    co_await self->runRowWork(row, std::move(options), std::move(work));
}

} // namespace TreasuryParts
