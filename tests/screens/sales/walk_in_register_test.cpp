// The walk-in register: a total the client cannot read shows as "-" and is named in the
// screen's notice, not shown as 0; the details and the print choice of a row show that
// sale's own invoice, which the screen asks the server for by its id alone; a sale the
// server does not have, or cannot give, opens nothing and raises no error.
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"

#include "platform/print/print_service.h"
#include "screens/sales/public_sales_invoices_page.h"
#include "services/api_service.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"
#include "widgets/app_dialog.h"
#include "widgets/snack_bar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <tuple>

using namespace ShellTest;
using TestSupport::await;
namespace Records = TestSupport::Records;

namespace {
using Page = PublicSalesInvoicesPage;

// The shown row whose number cell reads "#<number>"; -1 when none does.
int rowOf(Page *page, const QString &number)
{
    // Rows are those of the table's own model, the one totalCell reads too, so a result can be
    // handed straight to it.
    const QAbstractItemModel *shown = page->table()->model();
    // The whole cell text must match: "7" looks for "#7" and passes over "#17", which a substring
    // test would take.
    for (int r = 0; r < shown->rowCount(); ++r)
        if (shown->index(r, Page::Number).data().toString() == QStringLiteral("#") + number) return r;
    return -1;
}

QString totalCell(Page *page, int row)
{
    return page->table()->model()->index(row, Page::Total).data().toString();
}

// Every text of the dialog's labels, in order.
QStringList labelTexts(QWidget *dialog)
{
    // findChildren goes down through nested widgets and keeps their order; totalsReadOrNamed
    // relies on that when it takes the text after a caption as its value.
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// A part matches anywhere in a text, so "العدد: 3" would also be found in "العدد: 30"; the tests
// keep to one-digit quantities, where the two cannot be confused.
bool anyContains(const QStringList &texts, const QString &part)
{
    for (const QString &t : texts)
        if (t.contains(part)) return true;
    return false;
}

// The total is a raw QJsonValue so that a test can send text, a flag, an object or null exactly as
// it is. The date and buyer are the same for every row.
QJsonObject registerRow(const QString &id, int number, const QJsonValue &total)
{
    return QJsonObject{{"invoiceId", id},       {"invoiceNumber", number}, {"invoiceDate", "2024-03-05 10:00"},
                       {"invoiceTotal", total}, {"buyerName", "سارة"},     {"buyerPhone", "0100"}};
}

// Invoice `number` to a walk-in buyer: `copies` of "b-1" at 100.
PublishingSalesInvoice walkInSale(int number, int copies, const QString &buyer)
{
    // Both ids come from the number: 7 gives the invoice "inv-7" and its line "l-7". Two calls
    // with the same number therefore make two invoices with one id, which the list test uses.
    PublishingSalesInvoice i = Records::salesInvoice();
    i.id = QStringLiteral("inv-%1").arg(number);
    i.number = number;
    i.date = QStringLiteral("2024-03-05 10:00");
    i.buyerName = buyer;
    i.buyerPhone = QStringLiteral("0100");
    i.items = {Records::saleLine(QStringLiteral("l-%1").arg(number), QStringLiteral("b-1"), copies, 100)};
    // Comes after the lines are set, as the totals depend on them; tests then send the resulting
    // netTotal as the register's total.
    Records::workOutTotals(i);
    return i;
}

// The stored form of an invoice with its lines, as the server answers it.
QByteArray storedBody(const PublishingSalesInvoice &invoice)
{
    // Goes through text to get a plain object that can be edited. The insert below replaces any
    // "items" already there, so the lines are exactly those built here, each made with the
    // invoice's id.
    QJsonObject body = QJsonDocument::fromJson(invoice.toJson().toJson()).object();
    QJsonArray items;
    for (const PublishingSaleItem &line : invoice.items)
        items.append(line.toMap(invoice.id));
    body.insert("items", items);
    return json(body);
}

// The register on a root view against a scripted server answering `rows`; every other
// list is empty.
struct ScriptedRegister
{
    TestSupport::ScriptedServer server; // outlives the client's connections
    Environment env;
    RecordingPrintService printer;
    Page *page = nullptr;

    // Answers are scripted and the server's address saved before the app starts and logs in. The
    // recording printer is in place before the page exists, so no print or share can reach another
    // service.
    explicit ScriptedRegister(const QJsonArray &rows)
    {
        scriptLogin(server, QStringLiteral("admin"), {});
        scriptIdentity(server, QStringLiteral("دار النشر"));
        // Any request without a script of its own gets a successful empty list, so a test must
        // script each answer it wants to be different.
        server.setFallback({.status = 200, .body = "[]"});
        server.script("GET", "/api/sales-invoices/public-sales", 200, json(rows));
        env.saveServer(server.apiBase());
        MyApp &app = env.startWith([] { return new QWidget; });
        await(app.userProvider()->login(QStringLiteral("admin"), QStringLiteral("pw")));
        PrintService::setInstance(&printer);
        page = TestSupport::newScreen<Page>(app);
        // The result of the wait is dropped because a constructor cannot fail the test; each test
        // checks the row count itself before it touches a row.
        app.navigator()->replace(page);
        (void)QTest::qWaitFor([this] { return !page->isLoading(); }, 10000);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // printer it points to still exists.
    ~ScriptedRegister() { PrintService::setInstance(nullptr); }
};

// The register against the project's own server, with a recording print service.
struct LiveRegister : ScreenTest::Session
{
    RecordingPrintService printer;

    LiveRegister()
    {
        // The base session is constructed before this body runs, so records can be saved through
        // the API at once. The sales themselves are added by the test.
        await(ApiService::saveBook(Records::book()));
        await(ApiService::addClient(Records::client()));
        PrintService::setInstance(&printer);
    }
    // Clears the global pointer before the printer member, and then the base session, are
    // destroyed.
    ~LiveRegister() { PrintService::setInstance(nullptr); }
};
} // namespace

// Each test builds its own register, so no rows, recorded jobs or requests carry over. The
// scripted one serves where the answer's exact form or the requests made matter; the live one
// checks sales that were really saved.
class WalkInRegisterTest : public QObject
{
    Q_OBJECT
private slots:
    void totalsReadOrNamed_data()
    {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("notice");
        // The notice names invoice 5, so the row under test must keep that number.
        const QString unreadable =
            QStringLiteral("الفاتورة #5: رد غير متوقع من السيرفر: قيمة الحقل \"invoiceTotal\" من نوع غير صحيح");
        QTest::newRow("text that is no number") << QJsonValue("ثلاثمائة") << "-" << unreadable;
        QTest::newRow("flag") << QJsonValue(true) << "-" << unreadable;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"amount", 300}}) << "-" << unreadable;
        // Text is accepted when it holds a number, and null reads as 0. An empty notice means that
        // the load reported no failure.
        QTest::newRow("text holding a number") << QJsonValue("300") << QStringLiteral("300 ج.م") << QString();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringLiteral("0 ج.م") << QString();
    }

    void totalsReadOrNamed()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(QString, cell);
        QFETCH(QString, notice);
        // The first row has a readable total, which shows that one bad value neither spoils its
        // neighbour nor drops a row from the list.
        ScriptedRegister reg({registerRow("inv-4", 4, 468.5), registerRow("inv-5", 5, sent)});
        // The JSON error says that the sale itself is missing, so the details have just the
        // register's row to draw on.
        reg.server.script("GET", "/api/sales-invoices/inv-5", 404, R"({"error": "غير موجود"})");
        Page *page = reg.page;
        QTRY_COMPARE(page->table()->model()->rowCount(), 2);
        QCOMPARE(totalCell(page, rowOf(page, "4")), QStringLiteral("468.5 ج.م"));
        QCOMPARE(totalCell(page, rowOf(page, "5")), cell);
        QCOMPARE(page->loadFailure(), notice);

        // Without its full invoice, the details show the register's total as the row does.
        page->triggerRowAction(rowOf(page, "5"), Page::Details);
        AppDialog *details = nullptr;
        // The dialog is assigned inside the polled condition, so once this passes the pointer is
        // the very dialog whose name was checked.
        QTRY_VERIFY((details = openDialog<AppDialog>()) && details->objectName() == "DocumentDetailsDialog");
        const QStringList texts = labelTexts(details);
        // The caption must match exactly, and its value is the label after it. The bounds check
        // covers a missing caption (-1) as well as one with nothing behind it.
        const qsizetype label = texts.indexOf(QStringLiteral("إجمالي الفاتورة:"));
        QVERIFY(label >= 0 && label + 1 < texts.size());
        QCOMPARE(texts.at(label + 1), cell);
        // The payment method appears when the full invoice is at hand, as the other details tests
        // check; its absence here shows that the row alone was used.
        QVERIFY(!anyContains(texts, QStringLiteral("طريقة الدفع:")));
    }

    // The details and the print choice of a row show that sale's invoice, never another's.
    void rowActionsShowTheirOwnInvoice()
    {
        LiveRegister s;
        // The quantities differ, 2 for sale 7 and 3 for sale 8, so the quantity in the details
        // tells which invoice was opened.
        for (const PublishingSalesInvoice &i :
             {walkInSale(7, 2, QStringLiteral("أحمد")), walkInSale(8, 3, QStringLiteral("سارة"))})
            await(ApiService::saveSalesInvoice(i, i.items));
        auto *page = s.open<Page>();
        QVERIFY(page);
        QTRY_COMPARE(page->model().records().size(), 2);

        // The row is looked up by number because the test does not rely on the order in which the
        // server lists the two sales.
        page->triggerRowAction(rowOf(page, "8"), Page::Details);
        AppDialog *details = nullptr;
        QTRY_VERIFY((details = openDialog<AppDialog>()) && details->objectName() == "DocumentDetailsDialog");
        QCOMPARE(details->titleLabel()->text(), QStringLiteral("تفاصيل فاتورة رقم #8"));
        const QStringList texts = labelTexts(details);
        QVERIFY2(anyContains(texts, QStringLiteral("العدد: 3")), qPrintable(texts.join(" | ")));
        QVERIFY(!anyContains(texts, QStringLiteral("العدد: 2")));
        QVERIFY(texts.contains(QStringLiteral("طريقة الدفع:")));
        details->close();
        // Waits until the details are gone, so that the next search for an open dialog cannot find
        // them again.
        QTRY_VERIFY(!openDialog<AppDialog>());

        // The job name carries both the layout and the number: A4 for sale 7 gives "invoice_7",
        // the receipt for sale 8 gives "receipt_8". A swap of either shows up.
        for (const auto &[number, choice, job] :
             {std::tuple{"7", "A4Choice", "invoice_7"}, std::tuple{"8", "ReceiptChoice", "receipt_8"}}) {
            page->triggerRowAction(rowOf(page, number), Page::Print);
            AppDialog *chooser = nullptr;
            QTRY_VERIFY((chooser = openDialog<AppDialog>()) && chooser->objectName() == "PrintChoiceDialog");
            chooser->findChild<QPushButton *>(QString::fromLatin1(choice))->click();
            QTRY_VERIFY(!s.printer.printed.isEmpty());
            // Taking the job out empties the record, so the wait in the second pass cannot be
            // satisfied by the first pass's job.
            QCOMPARE(s.printer.printed.takeFirst().name, QString::fromLatin1(job));
        }
    }

    // One invoice is asked for by its id; the list of every invoice is not read.
    void theInvoiceIsAskedForByItsIdAlone()
    {
        const PublishingSalesInvoice sale = walkInSale(7, 2, QStringLiteral("أحمد"));
        ScriptedRegister reg({registerRow(sale.id, 7, sale.netTotal)});
        reg.server.script("GET", "/api/sales-invoices/" + sale.id, 200, storedBody(sale));
        Page *page = reg.page;
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);
        // Marked after the rows are in, so the requests of the login and of the page's own load
        // are left out of the comparison.
        const qsizetype before = reg.server.requests().size();

        page->triggerRowAction(0, Page::Print);
        AppDialog *chooser = nullptr;
        QTRY_VERIFY((chooser = openDialog<AppDialog>()) && chooser->objectName() == "PrintChoiceDialog");
        chooser->findChild<QPushButton *>(QStringLiteral("A4Choice"))->click();
        QTRY_COMPARE(reg.printer.printed.size(), 1);
        QCOMPARE(reg.printer.printed.first().name, QStringLiteral("invoice_7"));
        QStringList asked;
        for (const TestSupport::RecordedRequest &r : reg.server.requests().mid(before))
            asked << r.method + " " + r.path;
        // The whole list is compared, so a repeated request or a read of "/api/sales-invoices"
        // would fail here as well as a wrong id.
        QCOMPARE(asked, QStringList{"GET /api/sales-invoices/" + sale.id});
    }

    // A server that does not serve invoices one by one (404 for an unknown route, or 405): the
    // whole list is read and the first invoice with the row's id is shown, printed and shared.
    void withoutTheOneInvoiceRequestTheListIsRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // Differs from the 404 with a JSON error used elsewhere in these tests: that one means the
        // sale is missing, and this page means the route is.
        QTest::newRow("404 page") << 404 << QByteArray("<html><body>Cannot GET</body></html>");
        QTest::newRow("405") << 405 << QByteArray();
    }
    void withoutTheOneInvoiceRequestTheListIsRead()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        const PublishingSalesInvoice other = walkInSale(6, 4, QStringLiteral("منى"));
        const PublishingSalesInvoice sale = walkInSale(7, 2, QStringLiteral("أحمد"));
        // Has the same id as the sale, "inv-7", but 5 copies instead of 2. Placed after it in the
        // list, it shows which of two duplicates is taken.
        PublishingSalesInvoice later = walkInSale(7, 5, QStringLiteral("أحمد"));
        ScriptedRegister reg({registerRow(sale.id, 7, sale.netTotal)});
        reg.server.script("GET", "/api/sales-invoices/" + sale.id, status, answer, "text/html; charset=utf-8");
        QJsonArray all;
        // The wanted sale stands in the middle, so neither taking the first entry nor taking the
        // last match would pass.
        for (const PublishingSalesInvoice &i : {other, sale, later})
            all.append(QJsonDocument::fromJson(storedBody(i)).object());
        reg.server.script("GET", "/api/sales-invoices", 200, json(all));
        Page *page = reg.page;
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);
        // Gives the requests recorded from the mark on, in order, as "METHOD path".
        const auto askedSince = [&reg](qsizetype mark) {
            QStringList asked;
            for (const TestSupport::RecordedRequest &r : reg.server.requests().mid(mark))
                asked << r.method + " " + r.path;
            return asked;
        };
        // Expected anew for details, print and PDF: each action first tries the single invoice and
        // then reads the list, with no result kept from the action before.
        const QStringList bothRequests{"GET /api/sales-invoices/" + sale.id, "GET /api/sales-invoices"};

        qsizetype mark = reg.server.requests().size();
        page->triggerRowAction(0, Page::Details);
        AppDialog *details = nullptr;
        QTRY_VERIFY((details = openDialog<AppDialog>()) && details->objectName() == "DocumentDetailsDialog");
        const QStringList texts = labelTexts(details);
        QVERIFY2(anyContains(texts, QStringLiteral("العدد: 2")), qPrintable(texts.join(" | ")));
        QVERIFY(!anyContains(texts, QStringLiteral("العدد: 5")));
        QVERIFY(texts.contains(QStringLiteral("طريقة الدفع:")));
        QCOMPARE(askedSince(mark), bothRequests);
        details->close();
        QTRY_VERIFY(!openDialog<AppDialog>());

        mark = reg.server.requests().size();
        page->triggerRowAction(0, Page::Print);
        AppDialog *chooser = nullptr;
        QTRY_VERIFY((chooser = openDialog<AppDialog>()) && chooser->objectName() == "PrintChoiceDialog");
        chooser->findChild<QPushButton *>(QStringLiteral("A4Choice"))->click();
        QTRY_COMPARE(reg.printer.printed.size(), 1);
        QCOMPARE(reg.printer.printed.first().name, QStringLiteral("invoice_7"));
        QCOMPARE(askedSince(mark), bothRequests);

        mark = reg.server.requests().size();
        page->triggerRowAction(0, Page::Pdf);
        // The PDF action goes to the printer's shared files and not to its printed jobs, and opens
        // no chooser first.
        QTRY_COMPARE(reg.printer.shared.size(), 1);
        QCOMPARE(reg.printer.shared.first().name, QStringLiteral("invoice_7.pdf"));
        QCOMPARE(askedSince(mark), bothRequests);
        QVERIFY(!SnackBar::current(page));
    }

    void aSaleTheServerCannotGiveOpensNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // The four answers cover a missing sale, a failing server, a success whose body has no
        // lines, and a success whose id is not the one asked for.
        QTest::newRow("not found") << 404 << QByteArray(R"({"error": "غير موجود"})");
        QTest::newRow("server failure") << 500 << QByteArray("down");
        QTest::newRow("answer without its lines") << 200 << QByteArray(R"({"id": "inv-9", "invoiceNumber": 9})");
        QTest::newRow("another resource's answer") << 200 << QByteArray(R"({"id": "other", "items": []})");
    }

    void aSaleTheServerCannotGiveOpensNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        ScriptedRegister reg({registerRow("inv-9", 9, 150)});
        reg.server.script("GET", "/api/sales-invoices/inv-9", status, answer);
        Page *page = reg.page;
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);

        int asked = 0;
        // Both actions run on the same page, and the expected count goes from 1 to 2, so a failed
        // first try must not stop the second from asking again.
        for (const int action : {int(Page::Print), int(Page::Pdf)}) {
            page->triggerRowAction(0, action);
            ++asked;
            QTRY_COMPARE(countRequests(reg.server, "GET", "/api/sales-invoices/inv-9"), asked);
            // The count shows that the request arrived, not that its answer was handled. As
            // nothing visible is expected, a fixed pause gives a wrong dialog or notice time to
            // appear.
            QTest::qWait(200);
            // Looks for any QDialog, not just an AppDialog, so a plain message box would be caught
            // too.
            QVERIFY(!openDialog<QDialog>());
            QVERIFY(!SnackBar::current(page));
            QVERIFY(reg.printer.printed.isEmpty());
            QVERIFY(reg.printer.shared.isEmpty());
            QCOMPARE(page->loadFailure(), QString());
        }
    }
};

PUBLISHING_TEST(WalkInRegisterTest)
#include "walk_in_register_test.moc"
