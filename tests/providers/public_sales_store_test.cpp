// The walk-in register's store over HTTP against the scripted server: the register's rows
// read into typed rows (ids, numbers and texts sent as numbers, missing keys, totals that
// cannot be read), and a failed read that empties them and reaches the caller.
#include "providers/public_sales_store.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace TestSupport;

class PublicSalesStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Two answers are queued for one route and served in order: the first load reads the rows, the
    // second meets the 500.
    void readsTheRegisterIntoRowsAndEmptiesThemOnFailure()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // The first row has both keys, and "invoiceId" wins over "id"; the second row falls back
        // to "id". The number and the phone arrive as numbers and are kept as text.
        const QJsonArray rows{
            QJsonObject{{"invoiceId", "inv-7"},
                        {"id", "ignored"},
                        {"invoiceNumber", 7},
                        {"invoiceDate", "2025-01-05 10:00"},
                        {"invoiceTotal", 468.5},
                        {"buyerName", "سارة"},
                        {"buyerPhone", 1012345678}},
            QJsonObject{{"id", "inv-8"}, {"invoiceTotal", "300"}},
        };
        server.script("GET", "/api/sales-invoices/public-sales", 200, json(rows));
        server.script("GET", "/api/sales-invoices/public-sales", 500, "down");

        PublicSalesStore store;
        QSignalSpy changed(&store, &PublicSalesStore::changed);
        await(store.load());
        // Fields not named here keep their defaults, so the second row also checks what a missing
        // date, buyer and phone become. Its missing invoice number reads as "0", and its total,
        // sent as text, as 300.
        const QList<PublicSale> expected{
            {.id = "inv-7",
             .number = "7",
             .date = "2025-01-05 10:00",
             .total = 468.5,
             .buyerName = "سارة",
             .buyerPhone = "1012345678"},
            {.id = "inv-8", .number = "0", .total = 300},
        };
        QCOMPARE(store.rows(), expected);
        QCOMPARE(changed.size(), 1);

        bool failed = false;
        try {
            await(store.load());
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        // The old rows do not outlive a failed load, and the failure notifies once as well, which
        // brings the count to two.
        QVERIFY(store.rows().isEmpty());
        QCOMPARE(changed.size(), 2);
    }

    // A total is read or recorded as unreadable, never taken for 0 unseen.
    void totalsAreReadOrFlagged_data()
    {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("readable");
        QTest::newRow("number") << QJsonValue(468.5) << 468.5 << true;
        QTest::newRow("text holding a number") << QJsonValue(" 300 ") << 300.0 << true;
        QTest::newRow("zero") << QJsonValue(0) << 0.0 << true;
        // The test leaves the key out for this row, where the next row sends an explicit null.
        // Both read as 0 and count as readable, since there was no value to misread.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0.0 << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0 << true;
        // From this row on a value is sent that is not a number, so the total is 0 and flagged. A
        // true is not taken for 1, nor a list for its single element.
        QTest::newRow("text that is no number") << QJsonValue("ثلاثمائة") << 0.0 << false;
        QTest::newRow("empty text") << QJsonValue("") << 0.0 << false;
        QTest::newRow("flag") << QJsonValue(true) << 0.0 << false;
        QTest::newRow("list") << QJsonValue(QJsonArray{300}) << 0.0 << false;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"amount", 300}}) << 0.0 << false;
    }

    void totalsAreReadOrFlagged()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(double, total);
        QFETCH(bool, readable);
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        QJsonObject row{{"invoiceId", "inv-1"}, {"invoiceNumber", 1}};
        if (!sent.isUndefined()) row.insert("invoiceTotal", sent);
        server.script("GET", "/api/sales-invoices/public-sales", 200, json(QJsonArray{row}));

        PublicSalesStore store;
        await(store.load());
        // An unreadable total does not fail the load: the row stays, names the key in
        // `unreadable`, and hands out the failure as a returned value instead of throwing it.
        QCOMPARE(store.rows().size(), 1);
        const PublicSale &sale = store.rows().first();
        QCOMPARE(sale.total, total);
        QCOMPARE(sale.unreadable, readable ? QStringList() : QStringList{"invoiceTotal"});
        const std::optional<FormatException> failure = sale.unreadableFigure();
        QCOMPARE(failure.has_value(), !readable);
        if (failure) QVERIFY2(failure->message().contains("\"invoiceTotal\""), qPrintable(failure->message()));
    }
};

PUBLISHING_TEST(PublicSalesStoreTest)
#include "public_sales_store_test.moc"
