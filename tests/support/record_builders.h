#pragma once
// Sample records for tests: each builder gives a complete, valid record with fixed values,
// which a test changes where its case needs another value.
#include "domain/document_math.h"
#include "models/accounting_models.h"
#include "models/employee_models.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_sales_return_model.h"
#include "models/transaction_models.h"

#include <QDate>
#include <QString>
#include <type_traits>

namespace TestSupport::Records {

// The block every document header shares: id, day and an undiscounted total.
template <typename Document>
Document documentHeader(const QString &id, const QString &date, double total)
{
    Document document;
    document.id = id;
    document.date = date;
    document.total = total;
    document.netTotal = total;
    return document;
}

// A book line of `quantity` copies at `price`.
template <typename Line>
Line bookLine(const QString &id, const QString &bookId, const QString &bookName, int quantity, double price)
{
    Line line;
    line.id = id;
    line.bookId = bookId;
    line.bookName = bookName;
    line.quantity = quantity;
    line.price = price;
    line.total = quantity * price;
    return line;
}

// A line of `quantity` copies of the book at its price.
template <typename Line>
Line bookLine(const QString &id, const PublishingBook &book, int quantity)
{
    return bookLine<Line>(id, book.id, book.bookName, quantity, book.price);
}

// The document made out to the party: its client, or for a purchase document its supplier.
template <typename Document>
Document withParty(Document document, const PublishingClient &party)
{
    document.partyId = party.id;
    document.partyName = party.companyName;
    return document;
}

// The header block made out to the party.
template <typename Document>
Document documentHeader(const QString &id, const QString &date, double total, const PublishingClient &party)
{
    return withParty(documentHeader<Document>(id, date, total), party);
}

// The header's total and net worked out from the lines and discounts, and with a currency
// its currency figures, by the client's own rules, as its editors write them: the server
// refuses a document whose figures its lines do not give. Invoice and quotation lines get
// their price and total in the currency; a return line gets its quantity times the currency
// price it carries (the invoice's), and the return's net follows the return rule.
template <typename Document>
Document &workOutTotals(Document &document)
{
    double linesTotal = 0;
    for (const auto &line : document.items)
        linesTotal += line.total;
    const DocumentMath::NetTotal t =
        DocumentMath::netTotal(linesTotal, document.cashDiscount, document.percentageDiscount);
    document.total = t.total;
    document.netTotal = t.net;
    if (!document.currencyName) return document;
    const double m = document.multiplyBy.value_or(1), d = document.divideBy.value_or(1);
    if constexpr (std::is_base_of_v<ReturnRecord, Document>) {
        double currencyTotal = 0;
        for (auto &line : document.items) {
            if (!line.currencyPrice) continue;
            line.currencyTotal = DocumentMath::roundHalfAway(line.quantity * *line.currencyPrice);
            if (line.quantity > 0) currencyTotal += *line.currencyTotal;
        }
        document.currencyNetTotal =
            DocumentMath::returnCurrencyNet(DocumentMath::roundHalfAway(currencyTotal), document.cashDiscount,
                                            document.percentageDiscount, m, d);
    } else {
        for (auto &line : document.items) {
            line.currencyPrice = DocumentMath::currencyAmount(line.price, m, d);
            line.currencyTotal = DocumentMath::currencyAmount(line.total, m, d);
        }
        document.currencyNetTotal = DocumentMath::currencyAmount(t.net, m, d);
    }
    return document;
}

// A book in stock (5 copies at 120, cost 80) of category "c-1" ("روايات").
PublishingBook book(const QString &id = QStringLiteral("b-1"), const QString &name = QStringLiteral("الطريق"));

// The two books of the editor tests: "كثيب" (5 copies at 100, cost 60, ISBN 978-1, "روايات")
// and "الأيام" (10 copies at 50, cost 45, ISBN 978-2, "سير"); no category id.
PublishingBook dune(const QString &id);
PublishingBook days(const QString &id);
// A book with every field of the catalogue form filled: published by "مطبعة الأمل" ("sup-1")
// in 2024 under deposit number "2024/1187", 40 copies in stock.
PublishingBook fullBook(const QString &id, const QString &name, const QString &author, const QString &categoryId,
                        const QString &categoryName, double price, double cost, const QString &isbn);

// A client, or a supplier, with a manager and a WhatsApp mobile.
PublishingClient client(const QString &id = QStringLiteral("cl-1"), const QString &name = QStringLiteral("مكتبة النور"),
                        bool isSupplier = false);
// A party with its id, name and side only (no manager, no mobile).
PublishingClient party(const QString &id, const QString &name, bool isSupplier = false);
// A client, or a supplier, as client() gives it with an address, a landline and a second
// mobile besides.
PublishingClient fullClient(const QString &id, const QString &name, bool isSupplier);

HouseTransaction houseTransaction();

// An employee of the publishing division with a monthly salary and a daily wage.
Employee employee(const QString &id, const QString &name, const QString &type, double salary, double wage = 0);
// A staff movement at the start of `day`, with no description and no division.
EmployeeTransaction staffMovement(const QString &id, const QString &employeeId, const QString &type, double amount,
                                  const QDate &day);
Account account();

// quantity × price as the total, cost 10.
PublishingSaleItem saleLine(const QString &id, const QString &bookId, int quantity, double price);
// The documents below come with their lines and the totals these give.
// Invoice 17 of client "cl-1": 3 copies of "b-1" at 100, 300 paid cash into the treasury.
PublishingSalesInvoice salesInvoice();
// salesInvoice() as a credit sale three days later, number 18, under `id`.
PublishingSalesInvoice laterCreditSale(const QString &id);
// Return 4 of invoice 17: one copy of "b-1" at 100, refunded through the bank.
PublishingSalesReturn salesReturn();
// One copy of "b-1" at 100.
PublishingReturnItem returnLine(const QString &id);
// Purchase invoice 9: 10 copies of "b-2" at 50 (500).
PublishingPurchaseInvoice purchaseInvoice();
PublishingPurchaseItem purchaseLine(const QString &id);
// Purchase return 2: one copy of "b-2" at 50.
PublishingPurchaseReturn purchaseReturn();
PublishingPurchaseReturnItem purchaseReturnLine(const QString &id);

} // namespace TestSupport::Records
