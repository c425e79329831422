// What the editors say of a line they will not take, as the clerk sees it: the red notice
// over the editor goes once the entry is put right or a line is added, by itself after four
// seconds, and with its editor (never onto the list behind); a failed save stays until the
// clerk acts. Closing a notice gives the keyboard back to the field the clerk was typing in.
#include "screens/editor_test_util.h"
#include "screens/purchases/purchase_invoice_editor.h"
#include "screens/purchases/purchase_invoice_page.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/sales/sales_return_editor.h"
#include "screens/sales/sales_return_page.h"
#include "screens/screen_session.h"
#include "services/create_retries.h"
#include "shell/shell_fixture.h"
#include "support/fault_proxy.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace TestSupport;
using namespace EditorTest;

namespace {
// The texts of the notices shown over `window` now.
QStringList shownNotices(QWidget *window)
{
    QStringList texts;
    if (!window) return texts;
    const auto bars = window->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : bars)
        if (bar->isVisible()) texts << bar->text();
    return texts;
}

SnackBar *shownBar(QWidget *window)
{
    const auto bars = window->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : bars)
        if (bar->isVisible()) return bar;
    return nullptr;
}

QPushButton *cancelButton(QWidget *editor)
{
    return editor->findChild<QPushButton *>(QStringLiteral("CancelButton"));
}

// Keys as the keyboard sends them: to the window, which hands them to its focused widget.
void pressOnWindow(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// The administrator signed in (through a proxy that can spoil answers), two books on file,
// a client and a supplier.
struct RefusalWorld : ScreenTest::Session, ScreenTest::Shelf
{
    PublishingClient supplier;

    RefusalWorld() : ScreenTest::Session(Start::Later, Route::ThroughProxy) {}
    ~RefusalWorld() { ShellTest::closeAllDialogs(); }

    template <typename Page>
    Page *open()
    {
        Page *page = startOn<Page>();
        stock(*this);
        supplier = addParty(QStringLiteral("دار النيل"), QStringLiteral("أحمد"), QStringLiteral("01000000001"), true);
        return page;
    }
};

template <typename Editor>
Editor *openEditor(QPushButton *addButton)
{
    clickThrough(addButton);
    return ShellTest::waitForDialog<Editor>();
}

const QString kOverStock = QStringLiteral("عفواً، الكمية المطلوبة أكبر من المتاح في المخزن");
const QString kNoSuchCode = QStringLiteral("عفواً، لا يوجد كتاب مسجل بهذا الباركود");
const QString kQuantityAndPrice = QStringLiteral("يرجى إدخال الكمية والسعر");
} // namespace

class EntryRefusalsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    void salesRefusalGoesWhenPutRightOrALineIsAddedAndStaysWithItsEditor()
    {
        RefusalWorld w;
        auto *page = w.open<SalesInvoicePage>();
        QVERIFY(page);
        auto *editor = openEditor<SalesDocumentEditor>(page->addButton());
        QVERIFY(editor);

        // 9 of the 5 in stock: refused over the editor; 4 typed instead puts it right.
        typeText(editor->barcodeField(), QStringLiteral("978-1"));
        enter(editor->barcodeField());
        type(editor->quantityField(), QStringLiteral("9"));
        enter(editor->quantityField());
        QCOMPARE(shownNotices(editor), QStringList{kOverStock});
        type(editor->quantityField(), QStringLiteral("4"));
        QCOMPARE(shownNotices(editor), QStringList());
        enter(editor->quantityField());
        QCOMPARE(editor->state().lines().size(), 1);

        // An unknown code while a book stands ready: the line added takes the notice away.
        typeText(editor->barcodeField(), QStringLiteral("978-2"));
        enter(editor->barcodeField());
        typeText(editor->barcodeField(), QStringLiteral("000"));
        enter(editor->barcodeField());
        QCOMPARE(shownNotices(editor), QStringList{kNoSuchCode});
        clickThrough(editor->addButton());
        QCOMPARE(editor->state().lines().size(), 2);
        QCOMPARE(shownNotices(editor), QStringList());

        // A refusal still on screen when the clerk cancels goes with the editor.
        typeText(editor->barcodeField(), QStringLiteral("000"));
        enter(editor->barcodeField());
        QCOMPARE(shownNotices(editor), QStringList{kNoSuchCode});
        QPointer<SalesDocumentEditor> guard(editor);
        clickThrough(cancelButton(editor));
        QTRY_VERIFY(!guard || !guard->isVisible());
        QCOMPARE(shownNotices(page->window()), QStringList());
        QCOMPARE(ScreenTest::snackText(page), QString());
    }

    void returnRefusalGoesWhenItsLineIsPutRightAndNeverReachesTheList()
    {
        RefusalWorld w;
        auto *page = w.open<SalesReturnPage>();
        QVERIFY(page);
        PublishingSalesInvoice invoice;
        invoice.id = newId();
        invoice.number = 1;
        invoice.date = QStringLiteral("2024-05-01 10:00");
        invoice.partyId = w.client.id;
        invoice.partyName = w.client.companyName;
        invoice.total = 400;
        invoice.netTotal = 400;
        invoice.items = {PublishingSaleItem{newId(), w.days.id, w.days.bookName, 8, 50, 400, {}, {}, 45}};
        await(w.publishing()->addPublishingInvoice(invoice));

        auto *editor = openEditor<SalesReturnEditor>(page->addButton());
        QVERIFY(editor);
        editor->chooseInvoice(0);
        type(editor->quantityField(0), QStringLiteral("9"));
        QCOMPARE(shownNotices(editor), QStringList{QStringLiteral("الكمية المرتجعة لا يمكن أن تزيد عن المتبقي (8)")});
        type(editor->quantityField(0), QStringLiteral("3"));
        QCOMPARE(shownNotices(editor), QStringList());
        type(editor->quantityField(0), QStringLiteral("x3"));
        QCOMPARE(shownNotices(editor), QStringList{QStringLiteral("الكمية المرتجعة يجب أن تكون رقماً صحيحاً")});
        type(editor->quantityField(0), QStringLiteral("2"));
        QCOMPARE(shownNotices(editor), QStringList());

        type(editor->quantityField(0), QStringLiteral("9"));
        QCOMPARE(shownNotices(editor).size(), 1);
        QPointer<SalesReturnEditor> guard(editor);
        clickThrough(cancelButton(editor));
        QTRY_VERIFY(!guard || !guard->isVisible());
        QCOMPARE(shownNotices(page->window()), QStringList());
    }

    // The refusal lasts four seconds; a failed save does not go by itself.
    void refusalGoesAfterFourSecondsAndAFailedSaveStays()
    {
        RefusalWorld w;
        auto *page = w.open<PurchaseInvoicePage>();
        QVERIFY(page);
        auto *editor = openEditor<PurchaseInvoiceEditor>(page->addButton());
        QVERIFY(editor);
        typeText(editor->barcodeField(), QStringLiteral("978-1"));
        enter(editor->barcodeField());
        type(editor->priceField(), QStringLiteral("0"));
        QElapsedTimer shown; // started before the notice, so never longer than its time
        shown.start();
        enter(editor->priceField());
        QCOMPARE(shownNotices(editor), QStringList{kQuantityAndPrice});
        // The keyboard in the notice (as Tab puts it there) comes back to the price when it goes.
        QVERIFY(shownBar(editor)->closeButton());
        shownBar(editor)->closeButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(shownNotices(editor).isEmpty(), 20000);
        QVERIFY2(shown.elapsed() >= 3500, qPrintable(QString::number(shown.elapsed())));
        QCOMPARE(QApplication::focusWidget(), editor->priceField());

        // A save the server's gateway answers with an error page: the failure stays.
        type(editor->priceField(), QStringLiteral("40"));
        enter(editor->priceField());
        QCOMPARE(editor->draft().lines().size(), 1);
        const int supplier = editor->supplierBox()->findText(w.supplier.companyName, Qt::MatchContains);
        QVERIFY(supplier >= 0);
        editor->supplierBox()->setCurrentIndex(supplier);
        w.proxy->spoil("POST", "/api/purchase-invoices", FaultProxy::Fault::HtmlPage, CreateRetries::kCreateAttempts);
        QCOMPARE(await(editor->save()), false);
        const QStringList failed = shownNotices(editor);
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).startsWith(QStringLiteral("خطأ أثناء الحفظ: ")), qPrintable(failed.at(0)));
        QTest::qWait(5000);
        QCOMPARE(shownNotices(editor), failed);
    }

    // The × of a refusal, clicked where it shows: the keys typed next reach the price again.
    void closingANoticeGivesTheKeyboardBack()
    {
        RefusalWorld w;
        auto *page = w.open<PurchaseInvoicePage>();
        QVERIFY(page);
        auto *editor = openEditor<PurchaseInvoiceEditor>(page->addButton());
        QVERIFY(editor);
        typeText(editor->barcodeField(), QStringLiteral("978-1"));
        enter(editor->barcodeField());
        type(editor->quantityField(), QStringLiteral("3"));
        type(editor->priceField(), QStringLiteral("0"));
        enter(editor->priceField());
        QCOMPARE(shownNotices(editor), QStringList{kQuantityAndPrice});
        QCOMPARE(QApplication::focusWidget(), editor->priceField());

        clickThrough(shownBar(editor)->closeButton());
        QTRY_COMPARE(shownNotices(editor), QStringList());
        QCOMPARE(QApplication::focusWidget(), editor->priceField());
        pressOnWindow(editor, Qt::Key_A, Qt::ControlModifier);
        pressOnWindow(editor, Qt::Key_6);
        pressOnWindow(editor, Qt::Key_6);
        QCOMPARE(editor->priceField()->text(), QStringLiteral("66"));
        pressOnWindow(editor, Qt::Key_Return);
        QCOMPARE(editor->draft().lines().size(), 1);
        QCOMPARE(editor->draft().lines().at(0).quantity, 3);
        QCOMPARE(editor->draft().lines().at(0).price, 66.0);
    }
};

PUBLISHING_TEST(EntryRefusalsTest)
#include "entry_refusals_test.moc"
