#include "support/seeding.h"

#include "models/publishing_book_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "services/api_service.h"
#include "support/await.h"
#include "utils/record_id.h"

namespace TestSupport::Seed {

PublishingClient savedParty(const QString &name, bool supplier)
{
    PublishingClient p;
    p.id = newRecordId();
    p.companyName = name;
    p.isSupplier = supplier;
    await(ApiService::addClient(p));
    return p;
}

// A purchase of `quantity` copies at `cost` on credit, then a sale of `sold` copies at
// `price`, cash through the bank or on credit.
void buyAndSell(const PublishingClient &supplier, const PublishingClient &client, int quantity, double cost, int sold,
                double price, bool cash)
{
    PublishingBook book;
    book.id = newRecordId();
    book.bookName = QStringLiteral("كتاب ") + book.id.left(6);
    book.price = price;
    book.cost = cost;
    await(ApiService::saveBook(book));

    PublishingPurchaseItem bought;
    bought.id = newRecordId();
    bought.bookId = book.id;
    bought.bookName = book.bookName;
    bought.quantity = quantity;
    bought.price = cost;
    bought.total = quantity * cost;
    PublishingPurchaseInvoice purchase;
    purchase.id = newRecordId();
    purchase.invoiceNumber = await(ApiService::getNextPurchaseInvoiceNumber());
    purchase.date = "2025-03-01 09:00";
    purchase.supplierId = supplier.id;
    purchase.supplierName = supplier.companyName;
    purchase.total = bought.total;
    purchase.netTotal = bought.total;
    await(ApiService::savePurchaseInvoice(purchase, {bought}));

    PublishingSaleItem line;
    line.id = newRecordId();
    line.bookId = book.id;
    line.bookName = book.bookName;
    line.quantity = sold;
    line.price = price;
    line.total = sold * price;
    line.cost = cost;
    PublishingSalesInvoice sale;
    sale.id = newRecordId();
    sale.invoiceNumber = await(ApiService::getNextSalesInvoiceNumber());
    sale.date = "2025-03-02 11:15";
    sale.clientId = client.id;
    sale.clientName = client.companyName;
    sale.total = line.total;
    sale.netTotal = line.total;
    sale.isCash = cash;
    sale.paymentSource = cash ? "bank" : "";
    await(ApiService::saveSalesInvoice(sale, {line}));
}

} // namespace TestSupport::Seed
