/*
 * Builds sample book, party, staff, account and trade records from fixed literals and the caller's
 * arguments. Fuller builders start from plainer ones, so a change to party() also reaches client()
 * and fullClient(). Trade documents take their header from documentHeader() and their lines from
 * bookLine(), and nothing here adds the lines up: a changed price or quantity needs its header
 * total changed too, by hand or with workOutTotals(). Shared ids tie records together, as the
 * sales return names "inv-1". Each call returns a new record that a test may change freely.
 */
#include "support/record_builders.h"

namespace TestSupport::Records {

// Sets no ISBN, deposit number or publisher; those keep the model's defaults, and fullBook() fills
// them.
PublishingBook book(const QString &id, const QString &name)
{
    PublishingBook book;
    book.id = id;
    book.categoryId = QStringLiteral("c-1");
    book.categoryName = QStringLiteral("روايات");
    book.bookName = name;
    book.authorName = QStringLiteral("كاتب");
    book.publicationYear = QStringLiteral("2024");
    book.price = 120;
    book.cost = 80;
    book.quantity = 5;
    return book;
}

PublishingBook dune(const QString &id)
{
    // Designated initializers must follow the order in which the model declares its fields, so
    // moving a field there can stop this from compiling. Fields left out keep their defaults.
    return PublishingBook{.id = id,
                          .categoryName = QStringLiteral("روايات"),
                          .bookName = QStringLiteral("كثيب"),
                          .authorName = QStringLiteral("هربرت"),
                          .price = 100,
                          .cost = 60,
                          .isbn = QStringLiteral("978-1"),
                          .quantity = 5};
}

PublishingBook days(const QString &id)
{
    // The margin is 5 a copy (50 - 45) against 40 for dune() (100 - 60), so figures taken from the
    // wrong book differ.
    return PublishingBook{.id = id,
                          .categoryName = QStringLiteral("سير"),
                          .bookName = QStringLiteral("الأيام"),
                          .authorName = QStringLiteral("طه حسين"),
                          .price = 50,
                          .cost = 45,
                          .isbn = QStringLiteral("978-2"),
                          .quantity = 10};
}

// Swapped arguments still compile, since neighbours share a type: name comes before author,
// category id before category name, price before cost.
PublishingBook fullBook(const QString &id, const QString &name, const QString &author, const QString &categoryId,
                        const QString &categoryName, double price, double cost, const QString &isbn)
{
    PublishingBook b;
    b.id = id;
    b.bookName = name;
    b.authorName = author;
    b.categoryId = categoryId;
    b.categoryName = categoryName;
    b.publicationYear = QStringLiteral("2024");
    b.price = price;
    b.cost = cost;
    b.depositNumber = QStringLiteral("2024/1187");
    b.isbn = isbn;
    // No party is made with this id; a test that looks the publisher up must add one.
    b.publisherId = QStringLiteral("sup-1");
    b.publisherName = QStringLiteral("مطبعة الأمل");
    b.quantity = 40;
    return b;
}

PublishingClient client(const QString &id, const QString &name, bool isSupplier)
{
    PublishingClient client = party(id, name, isSupplier);
    client.managerName = QStringLiteral("أحمد");
    client.mobile1 = QStringLiteral("01000000000");
    client.isWhatsApp1 = true;
    return client;
}

PublishingClient party(const QString &id, const QString &name, bool isSupplier)
{
    PublishingClient party;
    party.id = id;
    party.companyName = name;
    party.isSupplier = isSupplier;
    return party;
}

PublishingClient fullClient(const QString &id, const QString &name, bool isSupplier)
{
    // Only the first mobile is marked for WhatsApp, by client(); the second is added without such
    // a mark.
    PublishingClient p = client(id, name, isSupplier);
    p.address = QStringLiteral("١٢ شارع الجمهورية، القاهرة");
    p.landline = QStringLiteral("0223456789");
    p.mobile2 = QStringLiteral("01111111111");
    return p;
}

HouseTransaction houseTransaction()
{
    HouseTransaction movement;
    movement.id = QStringLiteral("h-1");
    movement.type = QStringLiteral("إيراد");
    movement.amount = 250;
    movement.date = QStringLiteral("2025-01-02 10:30");
    movement.description = QStringLiteral("بيع نقدي");
    movement.clientName = QStringLiteral("زائر");
    return movement;
}

// Both pay figures are stored as given whatever the type, so the caller must pass the one that
// suits it.
Employee employee(const QString &id, const QString &name, const QString &type, double salary, double wage)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.type = type;
    e.monthlySalary = salary;
    e.dailyWage = wage;
    e.division = QStringLiteral("publishing");
    return e;
}

EmployeeTransaction staffMovement(const QString &id, const QString &employeeId, const QString &type, double amount,
                                  const QDate &day)
{
    EmployeeTransaction t;
    t.id = id;
    t.employeeId = employeeId;
    t.type = type;
    t.amount = amount;
    // Midnight local time, or the first moment that exists on a day when a clock change skips
    // midnight.
    t.date = day.startOfDay();
    return t;
}

Account account()
{
    Account account;
    account.id = QStringLiteral("acc-1");
    account.code = QStringLiteral("1101");
    account.name = QStringLiteral("الصندوق");
    account.type = AccountType::asset;
    // The parent is not created here, so a tree built from this record alone lacks it.
    account.parentId = QStringLiteral("acc-0");
    return account;
}

PublishingSaleItem saleLine(const QString &id, const QString &bookId, int quantity, double price)
{
    // Book "b-1" is named "Book b-1"; 3 copies at 100 give a line total of 300.
    auto line = bookLine<PublishingSaleItem>(id, bookId, QStringLiteral("Book ") + bookId, quantity, price);
    line.cost = 10;
    return line;
}

PublishingSalesInvoice salesInvoice()
{
    // 300 becomes both total and net, and must equal the 3 × 100 of the line below.
    auto invoice = documentHeader<PublishingSalesInvoice>(QStringLiteral("inv-1"), "2025-01-02 10:30", 300);
    invoice.number = 17;
    invoice.partyId = QStringLiteral("cl-1");
    invoice.isCash = true;
    invoice.paymentSource = QStringLiteral("treasury");
    invoice.items = {saleLine(QStringLiteral("inv-1-l1"), QStringLiteral("b-1"), 3, 100)};
    return invoice;
}

PublishingSalesInvoice laterCreditSale(const QString &id)
{
    // What is not set below stays as in the first invoice: the client, the 300 total, the payment
    // source and the line id "inv-1-l1". A test that needs distinct line ids must change that one.
    PublishingSalesInvoice invoice = salesInvoice();
    invoice.id = id;
    invoice.number = 18;
    invoice.date = QStringLiteral("2025-01-05 11:00");
    invoice.isCash = false;
    return invoice;
}

PublishingSalesReturn salesReturn()
{
    auto salesReturn = documentHeader<PublishingSalesReturn>(QStringLiteral("sr-1"), "2025-01-03 09:00", 100);
    salesReturn.number = 4;
    // Id and number must both match salesInvoice(); change them together.
    salesReturn.originalInvoiceId = QStringLiteral("inv-1");
    salesReturn.originalInvoiceNumber = 17;
    salesReturn.paymentSource = QStringLiteral("bank");
    salesReturn.items = {returnLine(QStringLiteral("sr-1-l1"))};
    return salesReturn;
}

PublishingReturnItem returnLine(const QString &id)
{
    // One of the 3 copies sold, at the sale price, so 2 stay sold after the return. The name
    // differs from the one saleLine() gives, so match lines by book id.
    return bookLine<PublishingReturnItem>(id, QStringLiteral("b-1"), QStringLiteral("Book"), 1, 100);
}

PublishingPurchaseInvoice purchaseInvoice()
{
    // No supplier is set; withParty() adds one.
    auto invoice = documentHeader<PublishingPurchaseInvoice>(QStringLiteral("pi-1"), "2025-01-04 12:00", 500);
    invoice.number = 9;
    invoice.items = {purchaseLine(QStringLiteral("pi-1-l1"))};
    return invoice;
}

PublishingPurchaseItem purchaseLine(const QString &id)
{
    return bookLine<PublishingPurchaseItem>(id, QStringLiteral("b-2"), QStringLiteral("Book 2"), 10, 50);
}

PublishingPurchaseReturn purchaseReturn()
{
    // Tied to purchaseInvoice() only by book "b-2" and its price of 50, as no original invoice is
    // named.
    auto purchaseReturn = documentHeader<PublishingPurchaseReturn>(QStringLiteral("pr-1"), "2025-01-05 08:15", 50);
    purchaseReturn.number = 2;
    purchaseReturn.items = {purchaseReturnLine(QStringLiteral("pr-1-l1"))};
    return purchaseReturn;
}

PublishingPurchaseReturnItem purchaseReturnLine(const QString &id)
{
    return bookLine<PublishingPurchaseReturnItem>(id, QStringLiteral("b-2"), QStringLiteral("Book 2"), 1, 50);
}

} // namespace TestSupport::Records
