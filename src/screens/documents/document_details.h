#pragma once
// The read-only details dialogs of the document lists, the print choice of a sales invoice
// (thermal receipt or A4), and the label-and-value line they are built of.
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_quotation_model.h"
#include "models/publishing_sales_return_model.h"

#include <QColor>
#include <QCoroTask>

class AppDialog;
class QWidget;

namespace DocumentDetails {

// The label at the start of the line, the value at its end; `color` for the value alone.
QWidget *summaryRow(const QString &label, const QString &value, const QColor &color = {}, bool isBold = false);

// Each opens its dialog and answers it at once (deleted when closed).
AppDialog *showSalesInvoiceDetails(QWidget *context, const PublishingSalesInvoice &invoice);
AppDialog *showPurchaseInvoiceDetails(QWidget *context, const PublishingPurchaseInvoice &invoice);
AppDialog *showSalesReturnDetails(QWidget *context, const PublishingSalesReturn &salesReturn);
AppDialog *showPurchaseReturnDetails(QWidget *context, const PublishingPurchaseReturn &purchaseReturn);
AppDialog *showQuotationDetails(QWidget *context, const PublishingQuotation &quotation);

// "اختيار نوع الطباعة": "بون حراري" prints the receipt under "receipt_" + number, "فاتورة A4" the
// A4 invoice under "invoice_" + number. The choice closes before the document is made; a
// failure shows in a red snack bar on `context`.
QCoro::Task<void> showPrintChoice(QWidget *context, PublishingSalesInvoice invoice);

// The A4 sales invoice with the walk-in buyer, as printed and shared.
QCoro::Task<QByteArray> salesInvoicePdf(PublishingSalesInvoice invoice);

} // namespace DocumentDetails
