/*
 * Builds four printable lists of commercial documents. Each public builder fills in titles and
 * columns, then walks its records once, turning each into a row through invoiceRow or returnRow
 * and adding its amount to the total, and last writes the total line. Column titles and row cells
 * are matched by position alone, so a column added or moved in a builder needs the same change in
 * its row function, which two builders share.
 */
#include "domain/document_list_report.h"

#include "domain/list_filters.h"
#include "domain/money.h"
#include "domain/palette.h"
#include "domain/printed_document.h"

namespace DocumentListReport {
namespace {

// Starts with a blank so that it can follow a number directly.
const QString pounds = QStringLiteral(" ج.م");

QString numberCell(int number)
{
    return QLatin1Char('#') + QString::number(number);
}

QString originalCell(const std::optional<int> &number)
{
    // A return without an original invoice number prints a bare dash, with no number sign.
    return number ? numberCell(*number) : QStringLiteral("-");
}

QString amountCell(double amount)
{
    return Money::fixed(amount, 0);
}

// The amount is passed in rather than read from the record, because a sales invoice in a
// foreign-currency report shows a different field from its pound net. The record type needs
// number, date, isCash and paymentSource.
template <typename Record>
QStringList invoiceRow(const Record &d, const std::optional<QString> &party, double amount)
{
    return {numberCell(d.number), Filters::dayText(d.date), PrintedDocument::partyOrCash(party),
            kind(d.isCash, d.paymentSource), amountCell(amount)};
}

// Six cells, one more than an invoice row: the original invoice number comes second.
template <typename Record>
QStringList returnRow(const Record &d, const std::optional<QString> &party)
{
    return {numberCell(d.number),
            originalCell(d.originalInvoiceNumber),
            Filters::dayText(d.date),
            PrintedDocument::partyOrCash(party),
            kind(d.isCash, d.paymentSource),
            amountCell(d.netTotal)};
}

} // namespace

QString kind(bool isCash, const QString &paymentSource)
{
    if (!isCash) return QStringLiteral("آجلة");
    return paymentSource == QLatin1String("treasury") ? QStringLiteral("خزينة") : QStringLiteral("بنك");
}

Report sales(const std::optional<QString> &currency, const QList<PublishingSalesInvoice> &invoices)
{
    // No choice and the word for all both give the pound report; choosing pounds differs from them
    // only in the subtitle.
    const bool all = !currency || *currency == QStringLiteral("الكل");
    const bool foreign = !all && *currency != QStringLiteral("ج.م");
    const QString label = all ? pounds : QLatin1Char(' ') + *currency;

    Report r;
    r.title = QStringLiteral("تقرير مبيعات النشر");
    r.subtitle = all ? QStringLiteral("كافة الفواتير المسجلة") : QStringLiteral("عملة التقرير: ") + *currency;
    r.columns = {QStringLiteral("رقم الفاتورة"), QStringLiteral("التاريخ"), QStringLiteral("العميل"),
                 QStringLiteral("نوع الفاتورة"), QStringLiteral("الصافي (") + label + QLatin1Char(')')};
    for (const PublishingSalesInvoice &invoice : invoices) {
        // An invoice with no foreign net counts as 0, so its pound amount never enters a foreign
        // total.
        const double amount = foreign ? invoice.currencyNetTotal.value_or(0) : invoice.netTotal;
        r.rows.append(invoiceRow(invoice, invoice.partyName, amount));
        r.total += amount;
    }
    // The label begins with its own blank: two blanks between the total and the currency.
    r.totalLine = QStringLiteral("إجمالي المبيعات: ") + amountCell(r.total) + QLatin1Char(' ') + label;
    r.totalColour = Palette::green;
    r.smallTitleRow = true;
    return r;
}

Report salesReturns(const QList<PublishingSalesReturn> &returns)
{
    Report r;
    r.title = QStringLiteral("تقرير مرتجعات مبيعات النشر");
    r.subtitle = QStringLiteral("كافة مرتجعات المبيعات المسجلة");
    r.columns = {QStringLiteral("رقم المرتجع"), QStringLiteral("رقم الفاتورة"), QStringLiteral("التاريخ"),
                 QStringLiteral("العميل"),      QStringLiteral("نوع المرتجع"),  QStringLiteral("الصافي")};
    for (const PublishingSalesReturn &d : returns) {
        r.rows.append(returnRow(d, d.partyName));
        // Summing before rounding can make the total differ from the printed rows: 10.4 and 10.4
        // print as 10 each but total 21.
        r.total += d.netTotal;
    }
    r.totalLine = QStringLiteral("إجمالي المرتجعات: ") + amountCell(r.total) + pounds;
    r.totalColour = Palette::red;
    return r;
}

Report purchases(const QList<PublishingPurchaseInvoice> &invoices)
{
    Report r;
    r.title = QStringLiteral("تقرير مشتريات النشر");
    r.subtitle = QStringLiteral("كافة فواتير المشتريات المسجلة");
    r.columns = {QStringLiteral("رقم الفاتورة"), QStringLiteral("التاريخ"), QStringLiteral("المورد"),
                 QStringLiteral("نوع الفاتورة"), QStringLiteral("الصافي")};
    for (const PublishingPurchaseInvoice &d : invoices) {
        r.rows.append(invoiceRow(d, d.partyName, d.netTotal));
        r.total += d.netTotal;
    }
    r.totalLine = QStringLiteral("إجمالي المشتريات: ") + amountCell(r.total) + pounds;
    r.totalColour = Palette::primary;
    return r;
}

Report purchaseReturns(const QList<PublishingPurchaseReturn> &returns)
{
    Report r;
    r.title = QStringLiteral("تقرير مرتجعات مشتريات النشر");
    r.subtitle = QStringLiteral("كافة مرتجعات المشتريات المسجلة");
    r.columns = {QStringLiteral("رقم المرتجع"), QStringLiteral("رقم الفاتورة"), QStringLiteral("التاريخ"),
                 QStringLiteral("المورد"),      QStringLiteral("نوع المرتجع"),  QStringLiteral("الصافي")};
    for (const PublishingPurchaseReturn &d : returns) {
        r.rows.append(returnRow(d, d.partyName));
        r.total += d.netTotal;
    }
    r.totalLine = QStringLiteral("إجمالي المرتجعات: ") + amountCell(r.total) + pounds;
    r.totalColour = Palette::red;
    return r;
}

} // namespace DocumentListReport
