// The ordered writer and every record writer, byte for byte: each record's keys in its own
// order (not sorted), a whole real with ".0", integers and flags without, none as null, and
// text as UTF-8 with only what JSON needs escaped.
#include "models/accounting_models.h"
#include "models/app_user.h"
#include "models/employee_models.h"
#include "models/json_write.h"
#include "models/packing_list_model.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_quotation_model.h"
#include "models/publishing_sales_return_model.h"
#include "models/transaction_models.h"
#include "support/test_registry.h"

#include <QJsonDocument>
#include <QTest>
#include <limits>

namespace {

// Checks the exact bytes that the records and the ordered JSON writer produce. Small factory
// functions fill sample records, and recordWriters_data turns each into an ordered object, then
// into bytes, and pairs those with a hand-written expected text. recordWriters compares the two
// and then parses the bytes. The other slots test the same writer from below: single values
// wrapped in a one-element array, the order of keys, and the map form of a sales invoice. The
// factories return a fresh record by value, so a row can't disturb another one.
PublishingBook book()
{
    PublishingBook b;
    b.id = "b-1";
    b.categoryId = "c-1";
    b.categoryName = QStringLiteral("روايات");
    b.bookName = "Road";
    b.authorName = "Writer";
    b.publicationYear = "2024";
    // A whole number assigned on purpose: the field is a real, so the row expects 10.0, while
    // quantity below is an integer and is expected as a bare 5.
    b.price = 10;
    b.cost = 7.5;
    b.depositNumber = "D-9";
    b.isbn = "978-1";
    b.quantity = 5;
    return b;
}

// Leaves landline, mobile2 and the second WhatsApp flag unset, so that the row covers both
// outcomes: the two texts are expected as null, the flag as 0.
PublishingClient client()
{
    PublishingClient c;
    c.id = "cl-1";
    c.companyName = "Nile";
    c.managerName = "Ahmed";
    c.address = "Cairo";
    c.mobile1 = "0100";
    c.isWhatsApp1 = true;
    c.isSupplier = true;
    return c;
}

// Sets clientName but no client id, currency name or balance: the row expects null for the first
// two and 0.0 for the balance, which shows that an unset real isn't written as null here.
HouseTransaction movement()
{
    HouseTransaction m;
    m.id = "h-1";
    m.type = QStringLiteral("إيراد");
    m.amount = 250;
    m.date = "2025-01-02 10:30";
    m.description = "cash";
    m.accountId = "acc_cash";
    m.clientName = "walk-in";
    return m;
}

// The 14:30 matters: both rows that use this day expect 2025-03-05T00:00:00.000, so they would
// fail if the writer let the time of day through. It is local time, and the expected text has no Z
// at its end.
const QDateTime kDay(QDate(2025, 3, 5), QTime(14, 30), Qt::LocalTime);

Employee employee()
{
    Employee e;
    e.id = "e-1";
    e.name = "Sara";
    e.job = "clerk";
    e.phone = "01";
    e.address = "Giza";
    // In UTC and with a time, unlike kDay: the hire date is expected whole, as
    // 2024-01-15T08:30:00.000Z, with its time kept and the Z present.
    e.hireDate = QDateTime(QDate(2024, 1, 15), QTime(8, 30), Qt::UTC);
    e.dailyWage = 0;
    e.monthlySalary = 3000;
    e.type = "monthly";
    e.division = "publishing";
    return e;
}

EmployeeTransaction employeeMove()
{
    EmployeeTransaction t;
    t.id = "et-1";
    t.employeeId = "e-1";
    t.type = QStringLiteral("سلفة");
    t.amount = 150.25;
    t.date = kDay;
    t.description = "advance";
    t.division = "publishing";
    return t;
}

// One flag is true and the other false, so the row proves that both states go out as the integers
// 1 and 0 and not as JSON booleans.
Attendance day()
{
    Attendance a;
    a.id = "at-1";
    a.employeeId = "e-1";
    a.date = kDay;
    a.isPresent = true;
    a.overtime = 20;
    a.deduction = 0;
    a.dailyWageAtTime = 95.5;
    a.isPaid = false;
    a.division = "publishing";
    return a;
}

// The parent alone separates the two account rows. Without one the expected level is 2 and
// hasSubAccounts is 1; with parent a-6 they become 3 and 0. Neither is set here, so the writer has
// to derive them.
Account account(bool withParent)
{
    Account a;
    a.id = "a-1";
    a.code = "6101";
    a.name = "Rent";
    // Set as an enum value, but the expected JSON carries it as Arabic text.
    a.type = AccountType::expense;
    if (withParent) a.parentId = "a-6";
    a.initialBalance = 0;
    return a;
}

// The amounts agree with each other: 300 less 20 gives 280, and 280 * 1 / 50 gives 5.6. They are
// all set by hand, so a change to one needs the others, and the expected row, changed too.
// mapIsTheWrittenContent uses this record as well.
PublishingSalesInvoice salesInvoice()
{
    PublishingSalesInvoice i;
    i.id = "inv-1";
    i.number = 12;
    i.date = "2025-03-05 14:30";
    i.partyId = "cl-1";
    i.partyName = "Nile";
    i.total = 300;
    i.cashDiscount = 20;
    i.percentageDiscount = 0;
    i.netTotal = 280;
    i.currencyName = "USD";
    i.multiplyBy = 1;
    i.divideBy = 50;
    i.currencyNetTotal = 5.6;
    i.isCash = true;
    i.paymentSource = "treasury";
    return i;
}

// The discounts and currencyNetTotal stay unset: the row expects 0.0 for the discounts but null
// for the currency total, so the two kinds of unset number are told apart.
PublishingQuotation quotation()
{
    PublishingQuotation q;
    q.id = "q-1";
    q.number = 3;
    q.date = "2025-03-05";
    q.partyId = "cl-1";
    q.partyName = "Nile";
    q.total = 100;
    q.netTotal = 100;
    q.multiplyBy = 1;
    q.divideBy = 1;
    q.isConverted = 0;
    return q;
}

// Unlike the invoice, it sets no multiplyBy or divideBy, and the row expects null for both instead
// of 0.0 or 1.0.
PublishingSalesReturn salesReturn()
{
    PublishingSalesReturn r;
    r.id = "sr-1";
    r.number = 2;
    r.originalInvoiceId = "inv-1";
    r.originalInvoiceNumber = 12;
    r.date = "2025-03-06 09:00";
    r.partyId = "cl-1";
    r.partyName = "Nile";
    r.total = 100;
    r.netTotal = 100;
    r.isCash = false;
    r.paymentSource = "bank";
    return r;
}

PackingList packingList()
{
    PackingList p;
    p.id = "p-1";
    p.number = 4;
    p.date = "2025-03-06";
    p.invoiceType = "sales";
    p.invoiceId = "inv-1";
    p.invoiceNumber = 12;
    // Already JSON, but held as text. The row expects it as a quoted string with its inner quotes
    // escaped, not as a nested object, and with the Arabic key left unescaped.
    p.config = QStringLiteral(R"({"السنة":true})");
    return p;
}

// Fills the same partyId and partyName fields as the sales invoice does, but here they are
// expected under supplierId and supplierName instead of clientId and clientName.
PublishingPurchaseInvoice purchaseInvoice()
{
    PublishingPurchaseInvoice i;
    i.id = "pi-1";
    i.number = 7;
    i.date = "2025-03-01 10:00";
    i.partyId = "s-1";
    i.partyName = "Press";
    i.total = 500;
    i.netTotal = 500;
    i.isCash = true;
    i.paymentSource = "bank";
    return i;
}

// isCash is never assigned here, and the row expects 0 for it.
PublishingPurchaseReturn purchaseReturn()
{
    PublishingPurchaseReturn r;
    r.id = "pr-1";
    r.number = 1;
    r.originalInvoiceId = "pi-1";
    r.originalInvoiceNumber = 7;
    r.date = "2025-03-02 10:00";
    r.partyId = "s-1";
    r.partyName = "Press";
    r.total = 50;
    r.netTotal = 50;
    r.paymentSource = "treasury";
    return r;
}

// Has no bookId or categoryId, which is the case of a book not yet known: both are expected as
// null while the names, year and selling price travel in the line itself.
PublishingPurchaseItem purchaseLine()
{
    PublishingPurchaseItem l;
    l.id = "pl-1";
    l.categoryName = "Poetry";
    l.bookName = "New";
    l.authorName = "Poet";
    l.quantity = 10;
    l.price = 50;
    l.total = 500;
    l.publicationYear = "2025";
    l.sellingPrice = 80;
    return l;
}

// Gives the expected bytes for rows with Arabic text. The literal is held as UTF-16 first and then
// encoded, so the result is UTF-8 whatever encoding the compiler uses for plain narrow literals.
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

// Qt Test runs the private slots. A slot with a partner ending in _data is run once for each row
// that partner adds; the other slots run once.
class JsonWriteTest : public QObject
{
    Q_OBJECT
private slots:
    // Every record writer: the exact bytes the request body carries.
    void recordWriters_data()
    {
        // The column names must match the names given to QFETCH, and the order of the columns is
        // the order in which each row streams its values: written first, then expected.
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");

        // The first toJson builds the ordered object, the second turns that object into bytes.
        // Going through a QJsonObject instead would sort the keys and lose the order compared
        // here.
        QTest::newRow("book") << book().toJson().toJson()
                              << utf8(QStringLiteral(
                                     R"({"id":"b-1","categoryId":"c-1","categoryName":"روايات","bookName":"Road",)"
                                     R"("authorName":"Writer","publicationYear":"2024","price":10.0,"cost":7.5,)"
                                     R"("depositNumber":"D-9","isbn":"978-1","publisherId":null,"publisherName":null,)"
                                     R"("quantity":5,"coverPath":null})"));
        QTest::newRow("category") << BookCategory{"c-1", "Poetry"}.toJson().toJson()
                                  << QByteArray(R"({"id":"c-1","name":"Poetry"})");
        QTest::newRow("party")
            << client().toJson().toJson()
            << QByteArray(R"({"id":"cl-1","companyName":"Nile","managerName":"Ahmed","address":"Cairo",)"
                          R"("landline":null,"mobile1":"0100","isWhatsApp1":1,"mobile2":null,"isWhatsApp2":0,)"
                          R"("isSupplier":1})");
        QTest::newRow("treasury movement")
            << movement().toJson().toJson()
            << utf8(QStringLiteral(
                   R"({"id":"h-1","type":"إيراد","amount":250.0,"date":"2025-01-02 10:30","description":"cash",)"
                   R"("balanceAfter":0.0,"currencyName":null,"accountId":"acc_cash","clientId":null,)"
                   R"("clientname":"walk-in"})"));
        QTest::newRow("employee")
            << employee().toJson().toJson()
            << QByteArray(
                   R"({"id":"e-1","name":"Sara","job":"clerk","phone":"01","address":"Giza",)"
                   R"("hireDate":"2024-01-15T08:30:00.000Z","dailyWage":0.0,"monthlySalary":3000.0,"type":"monthly",)"
                   R"("division":"publishing"})");
        QTest::newRow("employee movement")
            << employeeMove().toJson().toJson()
            << utf8(QStringLiteral(
                   R"({"id":"et-1","employeeId":"e-1","type":"سلفة","amount":150.25,)"
                   R"("date":"2025-03-05T00:00:00.000","description":"advance","division":"publishing"})"));
        QTest::newRow("attendance")
            << day().toJson().toJson()
            << QByteArray(
                   R"({"id":"at-1","employeeId":"e-1","date":"2025-03-05T00:00:00.000","isPresent":1,"overtime":20.0,)"
                   R"("deduction":0.0,"dailyWageAtTime":95.5,"isPaid":0,"division":"publishing"})");
        QTest::newRow("account, top level")
            << account(false).toServerJson().toJson()
            << utf8(QStringLiteral(
                   R"({"id":"a-1","code":"6101","name":"Rent","type":"المصروفات","parentId":null,"level":2,)"
                   R"("isSystemAccount":0,"hasSubAccounts":1,"isActive":1,"description":"","balance":0.0})"));
        QTest::newRow("account, with parent")
            << account(true).toServerJson().toJson()
            << utf8(QStringLiteral(
                   R"({"id":"a-1","code":"6101","name":"Rent","type":"المصروفات","parentId":"a-6","level":3,)"
                   R"("isSystemAccount":0,"hasSubAccounts":0,"isActive":1,"description":"","balance":0.0})"));
        // The permissions go as a JSON text inside the object: its quotes escaped.
        QTest::newRow("user")
            << AppUser("u-1", "sara", "pw", "Sara", "editor", true, {"view_bank", "edit_invoices"}).toJson().toJson()
            << QByteArray(R"({"id":"u-1","username":"sara","password":"pw","displayName":"Sara","role":"editor",)"
                          "\"isActive\":1,\"permissions\":\"[\\\"view_bank\\\",\\\"edit_invoices\\\"]\"}");
        // Empty is not the same as none: an empty password is expected as "" and an empty
        // permission list as the text "[]", neither of them as null.
        QTest::newRow("user without permissions")
            << AppUser("u-2", "ali", "", "ali", "admin", false, {}).toJson().toJson()
            << QByteArray(R"({"id":"u-2","username":"ali","password":"","displayName":"ali","role":"admin",)"
                          R"("isActive":0,"permissions":"[]"})");

        QTest::newRow("sales invoice")
            << salesInvoice().toJson().toJson()
            << QByteArray(
                   R"({"id":"inv-1","invoiceNumber":12,"date":"2025-03-05 14:30","clientId":"cl-1","clientName":"Nile",)"
                   R"("total":300.0,"cashDiscount":20.0,"percentageDiscount":0.0,"netTotal":280.0,"currencyName":"USD",)"
                   R"("multiplyBy":1.0,"divideBy":50.0,"currencyNetTotal":5.6,"isCash":1,"paymentSource":"treasury",)"
                   R"("buyerName":null,"buyerPhone":null})");
        // The line doesn't hold its invoice's id; the caller passes it to toJson, and it is
        // expected as the second key. The braces fill the fields by position, so reordering the
        // struct's fields would change what this row tests.
        QTest::newRow("sales invoice line")
            << PublishingSaleItem{"l-1", "b-1", "Road", 2, 100, 200, 2, 4, 60}.toJson("inv-1").toJson()
            << QByteArray(
                   R"({"id":"l-1","invoiceId":"inv-1","bookId":"b-1","bookName":"Road","quantity":2,"price":100.0,)"
                   R"("total":200.0,"currencyPrice":2.0,"currencyTotal":4.0,"cost":60.0})");
        QTest::newRow("quotation")
            << quotation().toJson().toJson()
            << QByteArray(
                   R"({"id":"q-1","quotationNumber":3,"date":"2025-03-05","clientId":"cl-1","clientName":"Nile",)"
                   R"("total":100.0,"cashDiscount":0.0,"percentageDiscount":0.0,"netTotal":100.0,"currencyName":null,)"
                   R"("multiplyBy":1.0,"divideBy":1.0,"currencyNetTotal":null,"isConverted":0})");
        // The three empty braces stand for currencyPrice, currencyTotal and cost without a value,
        // each expected as null. The sales invoice line above gives the same three fields numbers.
        QTest::newRow("quotation line")
            << PublishingQuotationItem{"ql-1", "b-1", "Road", 1, 12.5, 12.5, {}, {}, {}}.toJson("q-1").toJson()
            << QByteArray(
                   R"({"id":"ql-1","quotationId":"q-1","bookId":"b-1","bookName":"Road","quantity":1,"price":12.5,)"
                   R"("total":12.5,"currencyPrice":null,"currencyTotal":null,"cost":null})");
        QTest::newRow("sales return")
            << salesReturn().toJson().toJson()
            << QByteArray(
                   R"({"id":"sr-1","returnNumber":2,"originalInvoiceId":"inv-1","originalInvoiceNumber":12,)"
                   R"("date":"2025-03-06 09:00","clientId":"cl-1","clientName":"Nile","total":100.0,"cashDiscount":0.0,)"
                   R"("percentageDiscount":0.0,"netTotal":100.0,"currencyName":null,"multiplyBy":null,"divideBy":null,)"
                   R"("currencyNetTotal":null,"isCash":0,"paymentSource":"bank"})");
        PublishingReturnItem returned;
        returned.id = "rl-1";
        returned.bookId = "b-1";
        returned.bookName = "Road";
        returned.quantity = 1;
        returned.price = 100;
        returned.total = 100;
        returned.cost = 60;
        returned.originalItemId = "l-1";
        QTest::newRow("sales return line")
            << returned.toJson("sr-1").toJson()
            << QByteArray(
                   R"({"id":"rl-1","returnId":"sr-1","bookId":"b-1","bookName":"Road","quantity":1,"price":100.0,)"
                   R"("total":100.0,"currencyPrice":null,"currencyTotal":null,"cost":60.0,"originalItemId":"l-1"})");
        QTest::newRow("packing list")
            << packingList().toJson().toJson()
            << utf8(QStringLiteral(
                   R"({"id":"p-1","packingNumber":4,"date":"2025-03-06","invoiceType":"sales","invoiceId":"inv-1",)"
                   "\"invoiceNumber\":12,\"clientName\":null,\"config\":\"{\\\"السنة\\\":true}\"}"));
        // The parcel number is text and stays quoted as "1", while the quantity is an integer and
        // is expected as a bare 3.
        QTest::newRow("packing list line")
            << PackingListItem{"pk-1", "b-1", "Road", "Writer", 3, "1"}.toJson("p-1").toJson()
            << QByteArray(
                   R"({"id":"pk-1","packingListId":"p-1","bookId":"b-1","bookName":"Road","authorName":"Writer",)"
                   R"("quantity":3,"parcelNumber":"1"})");
        QTest::newRow("purchase invoice")
            << purchaseInvoice().toJson().toJson()
            << QByteArray(
                   R"({"id":"pi-1","invoiceNumber":7,"date":"2025-03-01 10:00","supplierId":"s-1","supplierName":"Press",)"
                   R"("total":500.0,"cashDiscount":0.0,"percentageDiscount":0.0,"netTotal":500.0,"currencyName":null,)"
                   R"("multiplyBy":null,"divideBy":null,"currencyNetTotal":null,"isCash":1,"paymentSource":"bank"})");
        QTest::newRow("purchase invoice line, a new book")
            << purchaseLine().toJson("pi-1").toJson()
            << QByteArray(
                   R"({"id":"pl-1","invoiceId":"pi-1","bookId":null,"categoryId":null,"categoryName":"Poetry",)"
                   R"("bookName":"New","authorName":"Poet","quantity":10,"price":50.0,"total":500.0,"publicationYear":"2025",)"
                   R"("depositNumber":null,"isbn":null,"publisherId":null,"publisherName":null,"coverPath":null,)"
                   R"("sellingPrice":80.0,"currencyPrice":null,"currencyTotal":null})");
        QTest::newRow("purchase return")
            << purchaseReturn().toJson().toJson()
            << QByteArray(
                   R"({"id":"pr-1","returnNumber":1,"originalInvoiceId":"pi-1","originalInvoiceNumber":7,)"
                   R"("date":"2025-03-02 10:00","supplierId":"s-1","supplierName":"Press","total":50.0,"cashDiscount":0.0,)"
                   R"("percentageDiscount":0.0,"netTotal":50.0,"currencyName":null,"multiplyBy":null,"divideBy":null,)"
                   R"("currencyNetTotal":null,"isCash":0,"paymentSource":"treasury"})");
        // No originalItemId is set, so this row covers the null case of that key, where the sales
        // return line covers the filled one. The expected object also has no cost key.
        PublishingPurchaseReturnItem sentBack;
        sentBack.id = "prl-1";
        sentBack.bookId = "b-1";
        sentBack.bookName = "Road";
        sentBack.quantity = 1;
        sentBack.price = 50;
        sentBack.total = 50;
        QTest::newRow("purchase return line")
            << sentBack.toJson("pr-1").toJson()
            << QByteArray(
                   R"({"id":"prl-1","returnId":"pr-1","bookId":"b-1","bookName":"Road","quantity":1,"price":50.0,)"
                   R"("total":50.0,"currencyPrice":null,"currencyTotal":null,"originalItemId":null})");
    }
    void recordWriters()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        // Compares byte for byte, so a changed key order, a lost ".0" or an added space fails the
        // row. A failed QCOMPARE leaves the function, so the parse below is reached only when the
        // bytes match.
        QCOMPARE(written, expected);
        // What goes out is JSON that reads back to the record's map.
        QJsonParseError error;
        // The parsed document is dropped, since only the error is of interest here. It guards the
        // expected texts too: a typing mistake repeated on both sides would still have to be valid
        // JSON.
        QJsonDocument::fromJson(written, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    // The map form is the same content read back: the readers and comparisons keep it.
    void mapIsTheWrittenContent()
    {
        const PublishingSalesInvoice invoice = salesInvoice();
        // Compares two QJsonObjects, where the order of keys plays no part; the order is covered
        // by the byte comparison in recordWriters.
        QCOMPARE(invoice.toMap(), QJsonDocument::fromJson(invoice.toJson().toJson()).object());
        QCOMPARE(invoice.toMap().value("total").toDouble(), 300.0);
        // A full round trip: each field that the invoice's equality compares must survive the map,
        // including 5.6 and the buyer fields that were left unset.
        QCOMPARE(PublishingSalesInvoice::fromMap(invoice.toMap(), {}), invoice);
    }

    void values_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        // Wraps one value in an array, hence the brackets in the expected texts. The argument's
        // C++ type picks the form: 100.0 is a double and gives [100.0], while 100 is an int and
        // gives [100].
        const auto one = [](const JsonWrite::Value &v) { return JsonWrite::Array{v}.toJson(); };
        QTest::newRow("whole real") << one(100.0) << QByteArray("[100.0]");
        QTest::newRow("zero real") << one(0.0) << QByteArray("[0.0]");
        QTest::newRow("negative whole real") << one(-20.0) << QByteArray("[-20.0]");
        QTest::newRow("fraction") << one(0.1) << QByteArray("[0.1]");
        // Sixteen digits are enough to read back the same double; more digits would be noise,
        // fewer would give another number.
        QTest::newRow("shortest fraction") << one(1.0 / 3) << QByteArray("[0.3333333333333333]");
        // Eleven digits, too large for a 32-bit integer, and still written out in full with ".0"
        // and not in exponent form.
        QTest::newRow("large whole real") << one(12345678901.0) << QByteArray("[12345678901.0]");
        // Exponent form takes no ".0": the text 1e+21 is already a valid JSON number, and a suffix
        // after the exponent would break it.
        QTest::newRow("huge real") << one(1e21) << QByteArray("[1e+21]");
        QTest::newRow("tiny real") << one(1e-7) << QByteArray("[1e-07]");
        // JSON has no notation for NaN, so null takes its place and the output still parses.
        QTest::newRow("not a number") << one(std::numeric_limits<double>::quiet_NaN()) << QByteArray("[null]");
        QTest::newRow("integer") << one(100) << QByteArray("[100]");
        // This is 2^53 + 1, the first positive integer a double can't hold. Were the writer to
        // pass it through a double, it would come out as 9007199254740992.
        QTest::newRow("64-bit integer") << one(qint64(9007199254740993)) << QByteArray("[9007199254740993]");
        // A flag becomes the integer 1, whereas the plain bool in the next row stays a JSON
        // boolean. The record rows expect the integer form.
        QTest::newRow("flag") << one(JsonWrite::flag(true)) << QByteArray("[1]");
        QTest::newRow("boolean") << one(false) << QByteArray("[false]");
        QTest::newRow("null") << one(nullptr) << QByteArray("[null]");
        QTest::newRow("none") << one(std::optional<double>()) << QByteArray("[null]");
        // An optional that holds 3 follows the rule for reals and becomes 3.0; the empty one in
        // the row above becomes null.
        QTest::newRow("some") << one(std::optional<double>(3)) << QByteArray("[3.0]");
        QTest::newRow("escapes") << one(QStringLiteral("a\"b\\c/\n\t\x01"))
                                 << QByteArray("[\"a\\\"b\\\\c/\\n\\t\\u0001\"]");
        QTest::newRow("Arabic as UTF-8") << one(QStringLiteral("دار")) << utf8(QStringLiteral(R"(["دار"])"));
        // Read from an answer and sent on: a number as Qt holds it (Qt reads a whole 3.0 as
        // the integer 3), keys as Qt keeps them.
        QTest::newRow("read value") << one(
            JsonWrite::Value::of(QJsonDocument::fromJson(R"({"n":3,"r":2.5,"t":"x","a":[true,null]})").object()))
                                    << QByteArray(R"([{"a":[true,null],"n":3,"r":2.5,"t":"x"}])");
    }
    void values()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(written, expected);
    }

    // Keys keep the order they were put in; a key put in again keeps its first place.
    void keysKeepTheirOrder()
    {
        JsonWrite::Object object{{"z", 1}, {"a", 2.5}, {"m", "x"}};
        object.insert("b", nullptr);
        // Replaces the value in place: a goes from 2.5 to 3.0 but stays second, between z and m,
        // while the new key b went to the end.
        object.insert("a", 3.0);
        QCOMPARE(object.toJson(), QByteArray(R"({"z":1,"a":3.0,"m":"x","b":null})"));
        // The parentheses around the list are needed: without them the preprocessor would split it
        // at its commas into extra macro arguments.
        QCOMPARE(object.keys(), (QStringList{"z", "a", "m", "b"}));
        QCOMPARE(object.value("a"), QJsonValue(3.0));
        // A missing key gives undefined, not null, so it can be told apart from a key like b that
        // was put in with null.
        QVERIFY(object.value("q").isUndefined());
        // The order has to hold at depth too: the inner object is expected with the same z, a, m,
        // b order it has on its own.
        const JsonWrite::Object nested{{"invoice", object},
                                       {"items", JsonWrite::Array{JsonWrite::Object{{"id", "l"}}}}};
        QCOMPARE(nested.toJson(), QByteArray(R"({"invoice":{"z":1,"a":3.0,"m":"x","b":null},"items":[{"id":"l"}]})"));
    }
};

// The class is declared in a .cpp file, so moc's output has to be included in this same file,
// after the class, for its meta-object code to be compiled.
PUBLISHING_TEST(JsonWriteTest)
#include "json_write_test.moc"
