#pragma once
// What the key and notice tests share: a server with books, a client, a supplier, a sales
// and a purchase invoice; each document editor opened as a user opens it; the files in the
// Downloads folder and the files handed to the desktop to open; and a notice checked as the
// user sees it.
#include "domain/document_editor_state.h"
#include "platform/user_folders.h"
#include "providers/user_provider.h"
#include "screens/editor_test_util.h"
#include "screens/purchases/purchase_invoice_editor.h"
#include "screens/purchases/purchase_invoice_page.h"
#include "screens/purchases/purchase_return_editor.h"
#include "screens/purchases/purchase_return_page.h"
#include "screens/sales/packing_list_editor.h"
#include "screens/sales/packing_list_page.h"
#include "screens/sales/quotation_page.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/sales/sales_return_editor.h"
#include "screens/sales/sales_return_page.h"
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"
#include "support/await.h"
#include "support/local_server.h"
#include "widgets/snack_bar.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QUrl>

namespace KeysTest {

using namespace TestSupport;

inline QStringList downloadedFiles()
{
    return QDir(UserFolders::downloads()).entryList(QDir::Files, QDir::Name);
}

enum class Editor { SalesInvoice, Quotation, PurchaseInvoice, SalesReturn, PurchaseReturn, PackingList };

// The administrator signed in on a root view over the in-process server, with two books,
// a client, a supplier, a sales invoice and a purchase invoice.
struct World : ScreenTest::Session, ScreenTest::Shelf
{
    PublishingProvider *store = nullptr;
    PublishingClient supplier;
    QHash<Editor, QPointer<QPushButton>> opened; // the add button of each screen opened

    World() : ScreenTest::Session(Start::Later) {}

    // A fresh root view on `Page`, the records seeded again.
    template <typename Page>
    Page *open()
    {
        Page *page = startOn<Page>();
        store = publishing();
        seed();
        app->window()->resize(1366, 768);
        return page;
    }

    void seed()
    {
        stock(*this);
        supplier = addParty(QStringLiteral("دار الورق"), QStringLiteral("سعيد"), QStringLiteral("01100000000"), true);
        QVERIFY(!supplier.id.isEmpty());
        for (const PublishingBook &b : store->books()) {
            if (b.isbn == dune.isbn) dune = b;
            if (b.isbn == days.isbn) days = b;
        }

        auto sale = Records::documentHeader<PublishingSalesInvoice>(EditorTest::newId(), "2024-05-01 10:00", 100);
        sale.number = 1;
        sale.partyId = client.id;
        sale.partyName = client.companyName;
        sale.paymentSource = QStringLiteral("bank");
        auto sold = Records::bookLine<PublishingSaleItem>(EditorTest::newId(), days.id, days.bookName, 2, 50);
        sold.cost = 45;
        sale.items = {sold};
        await(store->addPublishingInvoice(sale));

        auto purchase =
            Records::documentHeader<PublishingPurchaseInvoice>(EditorTest::newId(), "2024-05-01 10:00", 120);
        purchase.number = 1;
        purchase.partyId = supplier.id;
        purchase.partyName = supplier.companyName;
        purchase.paymentSource = QStringLiteral("bank");
        purchase.items = {
            Records::bookLine<PublishingPurchaseItem>(EditorTest::newId(), dune.id, dune.bookName, 2, 60)};
        await(store->addPurchaseInvoice(purchase));
    }

    // Opens the editor from its screen's add button, as a user does.
    QDialog *openEditor(Editor kind)
    {
        QPushButton *add = opened.value(kind);
        if (!add) switch (kind) {
            case Editor::SalesInvoice: add = open<SalesInvoicePage>()->addButton(); break;
            case Editor::Quotation: add = open<QuotationPage>()->addButton(); break;
            case Editor::PurchaseInvoice: add = open<PurchaseInvoicePage>()->addButton(); break;
            case Editor::SalesReturn: add = open<SalesReturnPage>()->addButton(); break;
            case Editor::PurchaseReturn: add = open<PurchaseReturnPage>()->addButton(); break;
            case Editor::PackingList: add = open<PackingListPage>()->addButton(); break;
            }
        if (!add) return nullptr;
        opened.insert(kind, add);
        app->window()->activateWindow();
        add->click();
        switch (kind) {
        case Editor::SalesInvoice:
        case Editor::Quotation: return ShellTest::waitForDialog<SalesDocumentEditor>();
        case Editor::PurchaseInvoice: return ShellTest::waitForDialog<PurchaseInvoiceEditor>();
        case Editor::SalesReturn: return ShellTest::waitForDialog<SalesReturnEditor>();
        case Editor::PurchaseReturn: return ShellTest::waitForDialog<PurchaseReturnEditor>();
        case Editor::PackingList: return ShellTest::waitForDialog<PackingListEditor>();
        }
        return nullptr;
    }
};

// Fills the editor as a user would before closing it: a line typed, or an invoice chosen.
inline void fill(QDialog *dialog, Editor kind)
{
    using EditorTest::enter;
    using EditorTest::type;
    switch (kind) {
    case Editor::SalesInvoice:
    case Editor::Quotation: {
        auto *editor = qobject_cast<SalesDocumentEditor *>(dialog);
        typeText(editor->barcodeField(), QStringLiteral("978-2"));
        enter(editor->barcodeField());
        enter(editor->quantityField());
        QCOMPARE(editor->state().lines().size(), 1);
        break;
    }
    case Editor::PurchaseInvoice: {
        auto *editor = qobject_cast<PurchaseInvoiceEditor *>(dialog);
        typeText(editor->barcodeField(), QStringLiteral("978-1"));
        enter(editor->barcodeField());
        enter(editor->quantityField());
        QCOMPARE(editor->draft().lines().size(), 1);
        break;
    }
    case Editor::SalesReturn:
    case Editor::PurchaseReturn: {
        auto *editor = qobject_cast<ReturnEditor *>(dialog);
        editor->chooseInvoice(0);
        type(editor->quantityField(0), QStringLiteral("1"));
        break;
    }
    case Editor::PackingList: {
        auto *editor = qobject_cast<PackingListEditor *>(dialog);
        editor->kindBox()->setCurrentIndex(1);
        editor->sourceBox()->setCurrentIndex(1);
        QVERIFY(editor->lines()->rowCount() > 0);
        break;
    }
    }
}

// The notice now on screen with that text, as the user sees it: shown over the window in
// front (the active modal dialog when one is open), wholly inside that window and inside
// the screen's free area, its text not cut.
inline void checkNoticeInFront(const QString &text)
{
    QWidget *front = QApplication::activeModalWidget();
    if (!front) front = QApplication::activeWindow();
    QVERIFY2(front, "no window in front");
    SnackBar *bar = SnackBar::current(front);
    QVERIFY2(bar, qPrintable(QStringLiteral("no notice over the window in front (%1)").arg(front->objectName())));
    QCOMPARE(bar->text(), text);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->window(), front);
    const QRect shown(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    const QRect window(front->mapToGlobal(QPoint(0, 0)), front->size());
    QVERIFY2(window.contains(shown), "the notice runs past the window");
    if (QScreen *screen = front->screen())
        QVERIFY2(screen->availableGeometry().contains(shown), "the notice runs past the screen");
    // Nothing drawn over it, and its text whole.
    const QPoint centre = bar->mapTo(front, bar->rect().center());
    QWidget *hit = front->childAt(centre);
    QVERIFY2(hit == bar || bar->isAncestorOf(hit), "another widget covers the notice");
    // Nor does it cover the dialog's own buttons.
    for (QPushButton *button : front->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        if (button->isVisible())
            QVERIFY2(!QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).intersects(shown),
                     qPrintable(QStringLiteral("the notice covers ") + button->text()));
    for (QLabel *label : bar->findChildren<QLabel *>())
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), "the notice's text is cut");
}

} // namespace KeysTest
