// Every reader that lists a second spelling of a key takes it when the first is absent or
// null, whichever way the answer reached it (renamed by the client or as the server sent it):
// the sales-side documents and lines, packing lists, and the staff, accounting and note
// records. One row per reader and fallback key.
#include "model_test_util.h"
#include "models/accounting_models.h"
#include "models/employee_models.h"
#include "models/journal_entry.h"
#include "models/note_model.h"
#include "models/packing_list_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_quotation_model.h"
#include "models/publishing_sales_return_model.h"
#include "support/test_registry.h"

#include <QTest>
#include <functional>

using namespace ModelTest;

namespace {

// A reader and what it read, as a map of the program's keys (its writer, where it has one).
struct Reader
{
    QJsonObject required; // keys the reader cannot do without
    // Takes the JSON map under test and gives back the keys to compare. It may throw AppException,
    // which the test turns into a failed row. A default-made Reader holds an empty function here,
    // which is how an unlisted name is noticed.
    std::function<QJsonObject(const QJsonObject &)> read;
};

// The keys of this table are the reader names in the first column of the test rows, so a new row
// needs its name spelt exactly as it is here.
const QHash<QString, Reader> &readers()
{
    // Built once, on the first call, and shared by all rows; the lambdas capture nothing, so no
    // state passes from one row to the next. Where a type has a writer, the value goes in through
    // the reader and comes out through the writer, so a row sees it under the writer's key. The
    // line writers also want a parent id; "p" fills that place and no row looks at it.
    static const QHash<QString, Reader> table{
        {"sales invoice", {{}, [](const QJsonObject &m) { return PublishingSalesInvoice::fromMap(m, {}).toMap(); }}},
        {"quotation", {{}, [](const QJsonObject &m) { return PublishingQuotation::fromMap(m, {}).toMap(); }}},
        {"sales return", {{}, [](const QJsonObject &m) { return PublishingSalesReturn::fromMap(m, {}).toMap(); }}},
        {"sale line", {{}, [](const QJsonObject &m) { return PublishingSaleItem::fromMap(m).toMap("p"); }}},
        {"quotation line", {{}, [](const QJsonObject &m) { return PublishingQuotationItem::fromMap(m).toMap("p"); }}},
        {"return line", {{}, [](const QJsonObject &m) { return PublishingReturnItem::fromMap(m).toMap("p"); }}},
        {"packing list", {{}, [](const QJsonObject &m) { return PackingList::fromMap(m, {}).toMap(); }}},
        {"packing line", {{}, [](const QJsonObject &m) { return PackingListItem::fromMap(m).toMap("p"); }}},
        {"employee", {{{"id", "e"}}, [](const QJsonObject &m) { return Employee::fromMap(m).toMap(); }}},
        {"employee transaction",
         {{{"id", "t"}, {"date", "2024-03-05"}},
          [](const QJsonObject &m) { return EmployeeTransaction::fromMap(m).toMap(); }}},
        {"attendance",
         {{{"id", "a"}, {"date", "2024-03-05"}}, [](const QJsonObject &m) { return Attendance::fromMap(m).toMap(); }}},
        {"account", {{{"id", "acc"}}, [](const QJsonObject &m) { return Account::fromServerMap(m).toServerMap(); }}},
        {"journal entry",
         {{{"id", "j"}, {"date", "2024-03-05"}, {"description", "قيد"}},
          [](const QJsonObject &m) {
              // The two optional fields are put in a map by hand, with null for an unset one. A
              // fallback that was not taken then shows as null and differs from the expected text.
              const JournalEntry e = JournalEntry::fromMap(m, {});
              return QJsonObject{{"referenceId", e.referenceId ? QJsonValue(*e.referenceId) : QJsonValue()},
                                 {"referenceType", e.referenceType ? QJsonValue(*e.referenceType) : QJsonValue()}};
          }}},
        {"journal line",
         {{{"id", "i"}},
          [](const QJsonObject &m) {
              // The entry id is not among the keys returned. "read" is there only when fromMap
              // came back without throwing, so the "entryid" row checks that the line is accepted,
              // not which id was stored.
              const JournalItem item = JournalItem::fromMap(m);
              return QJsonObject{{"accountId", item.accountId}, {"read", true}};
          }}},
        {"note",
         {{},
          [](const QJsonObject &m) {
              return QJsonObject{{"clientName", NoteModel::fromServerMap(m).clientName}};
          }}},
    };
    return table;
}

} // namespace

class LowerCaseFallbacksTest : public QObject
{
    Q_OBJECT
private slots:
    // Fills the table for the test function of the same name. Column names and types here must
    // match the QFETCH calls there, and each row streams its values in the order the columns are
    // added.
    void everyListedFallbackIsRead_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("first"); // the key read first
        QTest::addColumn<QString>("second"); // the key read when the first is absent or null
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("written"); // where the reader's result shows it
        QTest::addColumn<QJsonValue>("expected");
        // Leaving out the last two arguments means the value comes back unchanged under the first
        // key: "returnNumber", "returnnumber", 4 expects 4 under "returnNumber". They are given
        // when the writer uses another key or another form, as with the hire date, which goes in
        // as 2024-03-05 and comes out as 2024-03-05T00:00:00.000.
        const auto row = [](const char *reader, const QString &first, const QString &second, const QJsonValue &value,
                            const QString &written = {}, const QJsonValue &expected = QJsonValue::Undefined) {
            // The row is named after the reader and the fallback key, for example "sales invoice
            // clientid", so a failure tells which spelling was missed.
            QTest::addRow("%s %s", reader, qPrintable(second))
                << QString::fromUtf8(reader) << first << second << value << (written.isEmpty() ? first : written)
                << (expected.isUndefined() ? value : expected);
        };
        // The header of the three client documents.
        for (const char *kind : {"sales invoice", "quotation", "sales return"}) {
            // Each row sets a single header key, so the amounts need not agree with one another.
            // They are neither zero nor empty, so a reader that fell back to 0 or to empty text
            // would fail the row.
            row(kind, "clientId", "clientid", "c1");
            row(kind, "clientName", "clientname", "مكتبة النور");
            row(kind, "cashDiscount", "cashdiscount", 9.5);
            row(kind, "percentageDiscount", "percentagediscount", 5.0);
            row(kind, "netTotal", "nettotal", 90.0);
            row(kind, "currencyName", "currencyname", "USD");
            row(kind, "multiplyBy", "multiplyby", 3.0);
            row(kind, "divideBy", "divideby", 2.0);
            row(kind, "currencyNetTotal", "currencynettotal", 45.0);
        }
        // The document's own number has a different key in each of the three types, so these rows
        // stand outside the loop.
        row("sales invoice", "invoiceNumber", "invoicenumber", 4);
        row("quotation", "quotationNumber", "quotationnumber", 4);
        row("sales return", "returnNumber", "returnnumber", 4);
        row("sales return", "originalInvoiceId", "originalinvoiceid", "inv-1");
        row("sales return", "originalInvoiceNumber", "originalinvoicenumber", 12);
        for (const char *kind : {"sales invoice", "sales return"}) {
            // The flag goes in as the number 1 and must be written as 1 again, not as true.
            row(kind, "isCash", "iscash", 1);
            row(kind, "paymentSource", "paymentsource", "treasury");
        }
        row("sales invoice", "buyerName", "buyername", "سعيد");
        row("sales invoice", "buyerPhone", "buyerphone", "0100");
        row("quotation", "isConverted", "isconverted", 1);
        // The three line types; "cost_" on the sales invoice and return lines only.
        for (const char *kind : {"sale line", "quotation line", "return line"}) {
            row(kind, "bookId", "bookid", "b1");
            row(kind, "bookName", "bookname", "الأيام");
            row(kind, "currencyPrice", "currencyprice", 2.5);
            row(kind, "currencyTotal", "currencytotal", 5.0);
        }
        // Here the fallback is not a lower-case form, since "cost" already is one; it is the same
        // word with an underscore. The result is still looked up under "cost".
        row("sale line", "cost", "cost_", 7.0);
        row("return line", "cost", "cost_", 7.0);
        // Packing lists and their lines.
        row("packing list", "packingNumber", "packingnumber", 3);
        row("packing list", "invoiceType", "invoicetype", "sales");
        row("packing list", "invoiceId", "invoiceid", "inv-1");
        row("packing list", "invoiceNumber", "invoicenumber", 12);
        row("packing list", "clientName", "clientname", "مكتبة النور");
        row("packing line", "bookId", "bookid", "b1");
        row("packing line", "bookName", "bookname", "الأيام");
        row("packing line", "authorName", "authorname", "طه حسين");
        // The parcel number is text, unlike the packing number: "2" must come back as a string.
        row("packing line", "parcelNumber", "parcelnumber", "2");
        // Staff, accounting and notes.
        row("employee", "hireDate", "hiredate", "2024-03-05", "hireDate", "2024-03-05T00:00:00.000");
        row("employee", "dailyWage", "dailywage", 150.0);
        row("employee", "monthlySalary", "monthlysalary", 4000.0);
        row("employee transaction", "employeeId", "employeeid", "e1");
        row("attendance", "employeeId", "employeeid", "e1");
        row("attendance", "isPresent", "ispresent", 1);
        row("attendance", "dailyWageAtTime", "dailywageattime", 150.0);
        row("attendance", "isPaid", "ispaid", 1);
        // The fallback is a different word: 250 given as "initialbalance" must come out as
        // "balance".
        row("account", "balance", "initialbalance", 250.0);
        // The order is turned round for this key: the lower-case spelling is read first and the
        // camelCase one is the fallback. The writer uses a third name, so the row has to give it.
        row("account", "issystem", "isSystem", 1, "isSystemAccount");
        row("journal entry", "referenceId", "referenceid", "inv-1");
        row("journal entry", "referenceType", "referencetype", "sales_invoice");
        row("journal line", "accountId", "accountid", "acc_cash");
        row("journal line", "entryId", "entryid", "j1", "read", true);
        // The lower-case key comes first here too, while the table's lambda returns the name under
        // "clientName".
        row("note", "clientname", "clientName", "مكتبة النور", "clientName");
    }
    void everyListedFallbackIsRead()
    {
        QFETCH(QString, reader);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QJsonValue, value);
        QFETCH(QString, written);
        QFETCH(QJsonValue, expected);
        // value() returns a copy, and binding it to a const reference keeps that copy alive until
        // the function ends.
        const Reader &r = readers().value(reader);
        // Stops a row whose reader name is not in the table; calling the empty function would
        // throw std::bad_function_call instead.
        QVERIFY(r.read);
        // The record's other required keys (a day's employee, an entry's line its entry and account).
        QJsonObject base = r.required;
        // Added only when another key is under test. If "employeeId" were filled in for its own
        // row, the first spelling would be present and the fallback would never be needed.
        if (reader == u"attendance" && first != u"employeeId") base.insert("employeeId", "e1");
        if (reader == u"journal line") {
            // For the "entryid" row the base becomes id "i" and account "acc_cash", with no
            // "entryId", so the entry can come from the fallback alone.
            if (first != u"accountId") base.insert("accountId", "acc_cash");
            if (first != u"entryId") base.insert("entryId", "j1");
        }
        // The second spelling alone, and behind a null first one.
        for (const bool nullFirst : {false, true}) {
            // with() works on its own copy, so the null of the second pass never reaches the base.
            // For "ispresent" the first map has no "isPresent" at all, and the second has it as
            // null beside "ispresent": 1.
            QJsonObject map = with(base, second, value);
            if (nullFirst) map.insert(first, QJsonValue::Null);
            QJsonObject read;
            try {
                // An exception here means the reader took a required key as missing or refused the
                // value. It is caught so that the message can say which of the two passes failed;
                // QFAIL then leaves the function.
                read = r.read(map);
            } catch (const AppException &e) {
                QFAIL(qPrintable(QStringLiteral("%1 (null first: %2)").arg(e.displayText()).arg(nullFirst)));
            }
            // A key the writer left out gives an undefined value, which equals none of the
            // expected ones. The value is wrapped under "v" for the message because a JSON
            // document holds an object or an array; an undefined one prints as {}.
            QVERIFY2(read.value(written) == expected,
                     qPrintable(
                         QStringLiteral("%1 read %2 (null first: %3)")
                             .arg(written, QString::fromUtf8(QJsonDocument(QJsonObject{{"v", read.value(written)}})
                                                                 .toJson(QJsonDocument::Compact)))
                             .arg(nullFirst)));
        }
    }
};

PUBLISHING_TEST(LowerCaseFallbacksTest)
#include "lower_case_fallbacks_test.moc"
