#pragma once
// The four printed lists of commercial documents (sales invoices, sales returns, purchase
// invoices, purchase returns): their title, subtitle, column titles, one row of cell texts
// per document in the order given, and the total line. A row's amount is written rounded to
// whole pounds; the total sums the unrounded amounts. Negative amounts keep their sign.
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_sales_return_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace DocumentListReport {

struct Report
{
    QString title;
    QString subtitle;
    QStringList columns; // from the table's left edge
    QList<QStringList> rows; // cell texts in the order of `columns`
    double total = 0; // sum of the unrounded amounts
    QString totalLine; // e.g. "إجمالي المبيعات: 1500  ج.م"
    quint32 totalColour = 0; // a palette colour (domain/palette.h), printed opaque
    bool smallTitleRow = false; // the sales report prints its column titles at 10 pt
};

// "آجلة" when not cash; cash: "خزينة" for the treasury, "بنك" for any other source.
QString kind(bool isCash, const QString &paymentSource);

// `currency` is the currency chosen on the screen: none or "الكل" for all, "ج.م" for pounds,
// else a foreign currency whose rows show currencyNetTotal (0 when absent). The list is not
// filtered here: the caller passes the invoices of that currency.
Report sales(const std::optional<QString> &currency, const QList<PublishingSalesInvoice> &invoices);
Report salesReturns(const QList<PublishingSalesReturn> &returns);
Report purchases(const QList<PublishingPurchaseInvoice> &invoices);
Report purchaseReturns(const QList<PublishingPurchaseReturn> &returns);

} // namespace DocumentListReport
