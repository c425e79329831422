// The walk-in register: a total the client cannot read shows as "-" and is named in the
// screen's notice, not shown as 0, in the list and in the row's details.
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
    const QAbstractItemModel *shown = page->table()->model();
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
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

bool anyContains(const QStringList &texts, const QString &part)
{
    for (const QString &t : texts)
        if (t.contains(part)) return true;
    return false;
}

QJsonObject registerRow(const QString &id, int number, const QJsonValue &total)
{
    return QJsonObject{{"invoiceId", id},       {"invoiceNumber", number}, {"invoiceDate", "2024-03-05 10:00"},
                       {"invoiceTotal", total}, {"buyerName", "سارة"},     {"buyerPhone", "0100"}};
}

// The register on a root view against a scripted server answering `rows`; every other
// list is empty.
struct ScriptedRegister
{
    TestSupport::ScriptedServer server; // outlives the client's connections
    Environment env;
    RecordingPrintService printer;
    Page *page = nullptr;

    explicit ScriptedRegister(const QJsonArray &rows)
    {
        scriptLogin(server, QStringLiteral("admin"), {});
        scriptIdentity(server, QStringLiteral("دار النشر"));
        server.setFallback({.status = 200, .body = "[]"});
        server.script("GET", "/api/sales-invoices/public-sales", 200, json(rows));
        env.saveServer(server.apiBase());
        MyApp &app = env.startWith([] { return new QWidget; });
        await(app.userProvider()->login(QStringLiteral("admin"), QStringLiteral("pw")));
        PrintService::setInstance(&printer);
        page = TestSupport::newScreen<Page>(app);
        app.navigator()->replace(page);
        (void)QTest::qWaitFor([this] { return !page->isLoading(); }, 10000);
    }
    ~ScriptedRegister() { PrintService::setInstance(nullptr); }
};

} // namespace

class WalkInRegisterTest : public QObject
{
    Q_OBJECT
private slots:
    void totalsReadOrNamed_data()
    {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("notice");
        const QString unreadable =
            QStringLiteral("الفاتورة #5: رد غير متوقع من السيرفر: قيمة الحقل \"invoiceTotal\" من نوع غير صحيح");
        QTest::newRow("text that is no number") << QJsonValue("ثلاثمائة") << "-" << unreadable;
        QTest::newRow("flag") << QJsonValue(true) << "-" << unreadable;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"amount", 300}}) << "-" << unreadable;
        QTest::newRow("text holding a number") << QJsonValue("300") << QStringLiteral("300 ج.م") << QString();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringLiteral("0 ج.م") << QString();
    }

    void totalsReadOrNamed()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(QString, cell);
        QFETCH(QString, notice);
        ScriptedRegister reg({registerRow("inv-4", 4, 468.5), registerRow("inv-5", 5, sent)});
        reg.server.script("GET", "/api/sales-invoices/inv-5", 404, R"({"error": "غير موجود"})");
        Page *page = reg.page;
        QTRY_COMPARE(page->table()->model()->rowCount(), 2);
        QCOMPARE(totalCell(page, rowOf(page, "4")), QStringLiteral("468.5 ج.م"));
        QCOMPARE(totalCell(page, rowOf(page, "5")), cell);
        QCOMPARE(page->loadFailure(), notice);

        // Without its full invoice, the details show the register's total as the row does.
        page->triggerRowAction(rowOf(page, "5"), Page::Details);
        AppDialog *details = nullptr;
        QTRY_VERIFY((details = openDialog<AppDialog>()) && details->objectName() == "DocumentDetailsDialog");
        const QStringList texts = labelTexts(details);
        const qsizetype label = texts.indexOf(QStringLiteral("إجمالي الفاتورة:"));
        QVERIFY(label >= 0 && label + 1 < texts.size());
        QCOMPARE(texts.at(label + 1), cell);
        QVERIFY(!anyContains(texts, QStringLiteral("طريقة الدفع:")));
    }
};

PUBLISHING_TEST(WalkInRegisterTest)
#include "walk_in_register_test.moc"
