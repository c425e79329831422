/*
 * Opens the purchase invoice and purchase return editors in two stages: the next number is awaited
 * through ActionRunner, and an editor is built only when that ends as Done. Each editor deletes
 * itself on closing.
 */
#include "screens/purchases/purchase_editors.h"

#include "domain/clock.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "screens/purchases/purchase_invoice_editor.h"
#include "screens/purchases/purchase_return_editor.h"
#include "services/error_text.h"
#include "services/xlsx/excel_service.h"
#include "widgets/kit/action_runner.h"
#include "widgets/scan_beep.h"
#include "widgets/snack_bar.h"

#include <QDebug>
#include <QPointer>

namespace PurchaseEditors {

QCoro::Task<void> showNewInvoiceDialog(QWidget *screen, PublishingProvider *store)
{
    QPointer<QWidget> self(screen);
    PurchaseInvoiceEditor::Setup setup;
    // The books, suppliers and categories are taken before the wait for the number, so the editor
    // works with the lists as they were at the call.
    setup.books = store->books();
    setup.suppliers = store->suppliers();
    setup.categories = store->categories();
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في فتح نموذج فاتورة المشتريات: ")};
    ActionRunner::Work work = [store, &setup]() -> QCoro::Task<std::optional<QString>> {
        setup.number = co_await store->getNextPurchaseInvoiceNumber();
        co_return std::nullopt;
    };
    // The work writes into setup by reference; awaiting it here keeps setup alive in this
    // coroutine's frame.
    if (co_await ActionRunner::run(screen, std::move(options), std::move(work)) != ActionRunner::Outcome::Done)
        co_return;
    setup.openedAt = Clock::now();
    auto *beep = new ScanBeep(self);
    QPointer<ScanBeep> beepGuard(beep);
    // The callback goes quiet once the sound object is gone.
    setup.beep = [beepGuard] {
        if (beepGuard) beepGuard->play();
    };
    setup.readRows = [](const QString &path) { return ExcelService::readPurchaseItemRows(path); };
    setup.writeTemplate = [] { return ExcelService::generatePurchaseItemsTemplate(); };
    auto *editor = new PurchaseInvoiceEditor(self, store, std::move(setup));
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // The screen is the sound's parent, so without this one would pile up for each invoice opened.
    QObject::connect(editor, &QObject::destroyed, beep, &QObject::deleteLater);
    editor->open();
    editor->barcodeField()->setFocus();
}

QCoro::Task<void> showNewReturnDialog(QWidget *screen, PublishingProvider *store)
{
    QPointer<QWidget> self(screen);
    int number = 0;
    // A failure opens nothing and says nothing on screen: it goes to the debug output only.
    ActionRunner::Options options{.failed = [](const QString &text) {
        qDebug().noquote() << "Error opening the purchase return editor:" << text;
    }};
    ActionRunner::Work work = [store, &number]() -> QCoro::Task<std::optional<QString>> {
        number = co_await store->getNextPurchaseReturnNumber();
        co_return std::nullopt;
    };
    if (co_await ActionRunner::run(screen, std::move(options), std::move(work)) != ActionRunner::Outcome::Done)
        co_return;
    // The invoices are read after the number has arrived, so they are the store's list at opening.
    auto *editor = new PurchaseReturnEditor(self, store, number, store->purchaseInvoices(), Clock::now());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

} // namespace PurchaseEditors
