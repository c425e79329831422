#pragma once
// Sample records for tests: each builder gives a complete, valid record with fixed values,
// which a test changes where its case needs another value.
#include "models/accounting_models.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_sales_return_model.h"
#include "models/transaction_models.h"

#include <QString>

namespace TestSupport::Records {

// A book in stock (5 copies at 120, cost 80) of category "c-1" ("روايات").
PublishingBook book(const QString &id = QStringLiteral("b-1"), const QString &name = QStringLiteral("الطريق"));

// A client, or a supplier, with a manager and a WhatsApp mobile.
PublishingClient client(const QString &id = QStringLiteral("cl-1"), const QString &name = QStringLiteral("مكتبة النور"),
                        bool isSupplier = false);

HouseTransaction houseTransaction();
Account account();

// quantity × price as the total, cost 10.
PublishingSaleItem saleLine(const QString &id, const QString &bookId, int quantity, double price);
// Invoice 17 of client "cl-1", 300 paid cash into the treasury, no lines.
PublishingSalesInvoice salesInvoice();
PublishingSalesReturn salesReturn();
PublishingReturnItem returnLine(const QString &id);
PublishingPurchaseInvoice purchaseInvoice();
PublishingPurchaseItem purchaseLine(const QString &id);
PublishingPurchaseReturn purchaseReturn();
PublishingPurchaseReturnItem purchaseReturnLine(const QString &id);

} // namespace TestSupport::Records
