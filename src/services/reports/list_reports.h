#pragma once
// The list reports of the registers: the four lists of commercial documents, the contact
// list of clients or suppliers and the book warehouse. Each takes the records a screen has
// already loaded and answers the bytes of one new PDF.
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_sales_return_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ListReports {

// ---- the four document list reports ----
// `currency`: none or "الكل" for all, "ج.م", or a foreign currency (rows show its net).
QCoro::Task<QByteArray> generatePublishingSalesReport(std::optional<QString> currency,
                                                      QList<PublishingSalesInvoice> invoices);
QCoro::Task<QByteArray> generatePublishingSalesReturnsReport(QList<PublishingSalesReturn> returns);
QCoro::Task<QByteArray> generatePublishingPurchaseReport(QList<PublishingPurchaseInvoice> invoices);
QCoro::Task<QByteArray> generatePublishingPurchaseReturnsReport(QList<PublishingPurchaseReturn> returns);

// The contact list of clients or suppliers, one row per party in the order given, on
// landscape pages.
QCoro::Task<QByteArray> generatePublishingClientsReport(QList<PublishingClient> clients,
                                                        QString title = QStringLiteral("تقرير العملاء"));

// The book warehouse on landscape pages: the company line, "تقرير مخزن الكتب" with the
// date and the category (none: all), one row per book in the order given under the chosen
// optional columns, then the total copies and their value at selling price.
QCoro::Task<QByteArray> generatePublishingBooksReport(QList<PublishingBook> books, std::optional<QString> categoryName,
                                                      QStringList columns);

} // namespace ListReports
