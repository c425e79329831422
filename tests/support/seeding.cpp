/*
 * Writes a small business through the REST client, one awaited call at a time, so each record is
 * stored before a later one refers to it by id. Parties come first, since a purchase and sale copy
 * their ids and names. A failed call throws out of await, leaving the records already saved in
 * place.
 */
#include "support/seeding.h"

#include "models/publishing_book_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "services/api_service.h"
#include "support/await.h"
#include "support/record_builders.h"
#include "utils/record_id.h"

namespace TestSupport::Seed {

PublishingClient savedParty(const QString &name, bool supplier)
{
    const PublishingClient p = Records::party(newRecordId(), name, supplier);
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
    // Part of the fresh id goes into the name, so books from repeated calls can be told apart.
    book.bookName = QStringLiteral("كتاب ") + book.id.left(6);
    book.price = price;
    book.cost = cost;
    await(ApiService::saveBook(book));

    const auto bought =
        Records::bookLine<PublishingPurchaseItem>(newRecordId(), book.id, book.bookName, quantity, cost);
    // The line is built first because the header takes its total. Fixed dates put the purchase a
    // day before the sale, whatever the clock says.
    auto purchase = Records::documentHeader<PublishingPurchaseInvoice>(newRecordId(), "2025-03-01 09:00", bought.total);
    purchase.number = await(ApiService::getNextPurchaseInvoiceNumber());
    purchase.partyId = supplier.id;
    purchase.partyName = supplier.companyName;
    await(ApiService::savePurchaseInvoice(purchase, {bought}));

    auto line = Records::bookLine<PublishingSaleItem>(newRecordId(), book.id, book.bookName, sold, price);
    // The builder was given the selling price, so the cost is set separately.
    line.cost = cost;
    auto sale = Records::documentHeader<PublishingSalesInvoice>(newRecordId(), "2025-03-02 11:15", line.total);
    sale.number = await(ApiService::getNextSalesInvoiceNumber());
    sale.partyId = client.id;
    sale.partyName = client.companyName;
    sale.isCash = cash;
    sale.paymentSource = cash ? "bank" : "";
    await(ApiService::saveSalesInvoice(sale, {line}));
}

} // namespace TestSupport::Seed
