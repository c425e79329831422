#include "support/record_builders.h"

namespace TestSupport::Records {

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

PublishingClient client(const QString &id, const QString &name, bool isSupplier)
{
    PublishingClient client;
    client.id = id;
    client.companyName = name;
    client.managerName = QStringLiteral("أحمد");
    client.mobile1 = QStringLiteral("01000000000");
    client.isWhatsApp1 = true;
    client.isSupplier = isSupplier;
    return client;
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

Account account()
{
    Account account;
    account.id = QStringLiteral("acc-1");
    account.code = QStringLiteral("1101");
    account.name = QStringLiteral("الصندوق");
    account.type = AccountType::asset;
    account.parentId = QStringLiteral("acc-0");
    return account;
}

PublishingSaleItem saleLine(const QString &id, const QString &bookId, int quantity, double price)
{
    PublishingSaleItem line;
    line.id = id;
    line.bookId = bookId;
    line.bookName = QStringLiteral("Book ") + bookId;
    line.quantity = quantity;
    line.price = price;
    line.total = quantity * price;
    line.cost = 10;
    return line;
}

PublishingSalesInvoice salesInvoice()
{
    PublishingSalesInvoice invoice;
    invoice.id = QStringLiteral("inv-1");
    invoice.invoiceNumber = 17;
    invoice.date = QStringLiteral("2025-01-02 10:30");
    invoice.clientId = QStringLiteral("cl-1");
    invoice.total = 300;
    invoice.netTotal = 300;
    invoice.isCash = true;
    invoice.paymentSource = QStringLiteral("treasury");
    return invoice;
}

PublishingSalesReturn salesReturn()
{
    PublishingSalesReturn salesReturn;
    salesReturn.id = QStringLiteral("sr-1");
    salesReturn.returnNumber = 4;
    salesReturn.originalInvoiceId = QStringLiteral("inv-1");
    salesReturn.originalInvoiceNumber = 17;
    salesReturn.date = QStringLiteral("2025-01-03 09:00");
    salesReturn.total = 100;
    salesReturn.netTotal = 100;
    salesReturn.paymentSource = QStringLiteral("bank");
    return salesReturn;
}

PublishingReturnItem returnLine(const QString &id)
{
    PublishingReturnItem line;
    line.id = id;
    line.bookId = QStringLiteral("b-1");
    line.bookName = QStringLiteral("Book");
    line.quantity = 1;
    line.price = 100;
    line.total = 100;
    return line;
}

PublishingPurchaseInvoice purchaseInvoice()
{
    PublishingPurchaseInvoice invoice;
    invoice.id = QStringLiteral("pi-1");
    invoice.invoiceNumber = 9;
    invoice.date = QStringLiteral("2025-01-04 12:00");
    invoice.total = 500;
    invoice.netTotal = 500;
    return invoice;
}

PublishingPurchaseItem purchaseLine(const QString &id)
{
    PublishingPurchaseItem line;
    line.id = id;
    line.bookId = QStringLiteral("b-2");
    line.bookName = QStringLiteral("Book 2");
    line.quantity = 10;
    line.price = 50;
    line.total = 500;
    return line;
}

PublishingPurchaseReturn purchaseReturn()
{
    PublishingPurchaseReturn purchaseReturn;
    purchaseReturn.id = QStringLiteral("pr-1");
    purchaseReturn.returnNumber = 2;
    purchaseReturn.date = QStringLiteral("2025-01-05 08:15");
    purchaseReturn.total = 50;
    purchaseReturn.netTotal = 50;
    return purchaseReturn;
}

PublishingPurchaseReturnItem purchaseReturnLine(const QString &id)
{
    PublishingPurchaseReturnItem line;
    line.id = id;
    line.bookId = QStringLiteral("b-2");
    line.bookName = QStringLiteral("Book 2");
    line.quantity = 1;
    line.price = 50;
    line.total = 50;
    return line;
}

} // namespace TestSupport::Records
