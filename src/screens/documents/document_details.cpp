/*
 * Builds the dialogs that show one invoice, return or quotation, and prints or exports a sales
 * invoice. Each show function takes a scrolling dialog from detailsDialog, fills its rows from top
 * to bottom, adds the buttons, opens it without blocking and returns it; the dialog deletes itself
 * on closing. Pound figures come from the document's own fields, while currency totals come from
 * PrintedDocument::totals, so screen and paper agree. Printing and export run as coroutines
 * through ActionRunner with their own copy of the invoice, because the dialog can be gone before
 * they finish.
 */
#include "screens/documents/document_details.h"

#include "domain/document_lists.h"
#include "domain/document_math.h"
#include "domain/list_filters.h"
#include "domain/money.h"
#include "domain/printed_document.h"
#include "platform/print/print_service.h"
#include "screens/documents/document_list_page.h"
#include "services/reports/document_pdfs.h"
#include "services/xlsx/excel_service.h"
#include "widgets/app_dialog.h"
#include "widgets/kit/action_runner.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace DocumentDetails {
namespace {
const QColor kIndigo = Theme::primary;
const QColor kDarkBlue{Palette::darkBlue};
const QString kPound = QStringLiteral(" ج.م");
// The print choice dialog's results. Constants, not an enumeration in the coroutine: GCC 12
// fails on that in a unity batch at -O2 -g (an internal compiler error).
constexpr int kReceiptChoice = 10;
// Both values must stay clear of QDialog's own results, Rejected (0) and Accepted (1), or
// dismissing the dialog would count as a choice.
constexpr int kA4Choice = 11;

// Drops the decimals for display only, so shown lines need not add up to the shown total: three
// lines of 10.4 read 10 each, their sum of 31.2 reads 31.
QString whole(double v)
{
    return Money::fixed(v, 0);
}
// For amounts whose fraction matters: the currency figures of returns and the discount of a
// purchase invoice.
QString two(double v)
{
    return Money::fixed(v, 2);
}

// The line has no parent until it is added to a layout, so a caller that doesn't add it must
// delete it.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("Divider"));
    return line;
}

// A line of the item list: the book name, a detail line under it and the amount at the end.
QWidget *itemEntry(const QString &name, const QString &detail, const QString &amount, bool boldName)
{
    auto *entry = new QWidget;
    entry->setObjectName(QStringLiteral("ItemEntry"));
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(name);
    title->setFont(Theme::font(14, boldName));
    auto *sub = new QLabel(detail);
    sub->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::secondaryText)));
    texts->addWidget(title);
    texts->addWidget(sub);
    // The two labels get entry as their parent only here, when their layout joins the row. The
    // stretch of 1 gives the texts the spare width and keeps the amount at the far end.
    row->addLayout(texts, 1);
    row->addWidget(new QLabel(amount));
    return entry;
}

// A dialog of `width` whose rows scroll; rows are added to the answer's layout.
AppDialog *detailsDialog(QWidget *context, const QString &title, int width, QVBoxLayout **rows)
{
    auto *dialog = new AppDialog(context);
    dialog->setObjectName(QStringLiteral("DocumentDetailsDialog"));
    // Closing frees the dialog, so a pointer to it is good only while it is open; code that waits
    // must hold it in a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setHeading(title);
    auto *scroll = new QScrollArea(dialog);
    // Lets the content grow in height with the rows, which the callers add only after this
    // function has returned.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setFixedWidth(width);
    *rows = new QVBoxLayout(content);
    // QScrollArea wants the content's layout in place before this call; adding rows to that layout
    // later is fine.
    scroll->setWidget(content);
    // The content has a fixed width, so the extra 20 leaves room for the vertical scroll bar: 620
    // for a 600 wide dialog.
    scroll->setMinimumWidth(width + 20);
    dialog->contentLayout()->addWidget(scroll);
    return dialog;
}

// Called after the other buttons, so closing is added last. accept() closes the dialog and thereby
// deletes it.
void addClose(AppDialog *dialog)
{
    QPushButton *close = dialog->addAction(QStringLiteral("إغلاق"));
    close->setObjectName(QStringLiteral("CloseButton"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
}

// The prefix and the work are taken by value because a coroutine outlives the call that started
// it. Click handlers drop the returned task: a QCoro task starts at once and runs on without being
// awaited.
QCoro::Task<void> runOn(QWidget *context, QString failurePrefix, ActionRunner::Work work, QPushButton *trigger)
{
    ActionRunner::Options options{.triggers = {trigger}, .failurePrefix = std::move(failurePrefix)};
    co_await ActionRunner::run(context, std::move(options), std::move(work));
}

// The currency is used only if the return names one and the line has a price in it: 12.5 with
// "USD" gives "12.50 USD". If either is missing, the pound price is shown without decimals.
template <typename Item>
QString returnUnitPrice(const std::optional<QString> &currency, const Item &line)
{
    if (currency && !currency->isEmpty() && line.currencyPrice)
        return two(*line.currencyPrice) + QLatin1Char(' ') + *currency;
    return whole(line.price) + kPound;
}

// Same rule as returnUnitPrice, but decided by currencyTotal, so a line needs both currency
// figures for its price and amount to appear in the same currency.
template <typename Item>
QString returnLineAmount(const std::optional<QString> &currency, const Item &line)
{
    if (currency && !currency->isEmpty() && line.currencyTotal)
        return two(*line.currencyTotal) + QLatin1Char(' ') + *currency;
    return whole(line.total) + kPound;
}

// The shared body of the two return dialogs.
template <typename Return>
void fillReturn(QVBoxLayout *rows, const Return &r, const QString &partyLabel, const std::optional<QString> &party)
{
    // Return can be any type with the fields read below that PrintedDocument::totals also accepts;
    // renaming one of them in either return type breaks the build here.
    rows->addWidget(
        summaryRow(QStringLiteral("رقم الفاتورة الأصلية:"), DocumentLists::originalNumber(r.originalInvoiceNumber)));
    rows->addWidget(summaryRow(partyLabel, DocumentLists::partyText(party)));
    // The date is shown as stored, as in the sales invoice dialog; purchase invoices and
    // quotations pass theirs through Filters::dayText.
    rows->addWidget(summaryRow(QStringLiteral("التاريخ:"), r.date));
    rows->addWidget(divider());
    for (const auto &line : r.items)
        rows->addWidget(itemEntry(line.bookName,
                                  QStringLiteral("الكمية المرتجعة: ") + QString::number(line.quantity)
                                      + QStringLiteral(" × ") + returnUnitPrice(r.currencyName, line),
                                  returnLineAmount(r.currencyName, line), false));
    rows->addWidget(divider());
    // The currency net the printed return shows.
    if (const PrintedDocument::Totals t = PrintedDocument::totals(r); t.currencyMode) {
        rows->addWidget(summaryRow(QStringLiteral("الصافي المستحق:"), two(t.net) + QLatin1Char(' ') + t.currencyLabel,
                                   kIndigo, true));
        rows->addWidget(divider());
    }
    rows->addWidget(summaryRow(QStringLiteral("إجمالي المرتجع (قبل الخصم) ج.م:"), whole(r.total) + kPound));
    // Whether there is a discount to show is decided by screenDiscount from the total and the net;
    // without a value the row is left out.
    if (const std::optional<double> discount = DocumentMath::screenDiscount(r.total, r.netTotal))
        rows->addWidget(summaryRow(QStringLiteral("إجمالي الخصم ج.م:"), whole(*discount) + kPound));
    rows->addWidget(summaryRow(QStringLiteral("الصافي المستحق ج.م:"), whole(r.netTotal) + kPound, kIndigo, true));
}
} // namespace

// The colour applies to the value only, bold to both texts. Like the other row builders it returns
// a widget without a parent, which the caller's layout takes over.
QWidget *summaryRow(const QString &label, const QString &value, const QColor &color, bool isBold)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("SummaryRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *l = new QLabel(label, row);
    l->setObjectName(QStringLiteral("SummaryLabel"));
    auto *v = new QLabel(value, row);
    v->setObjectName(QStringLiteral("SummaryValue"));
    l->setFont(Theme::font(14, isBold));
    v->setFont(Theme::font(14, isBold));
    // An invalid colour, such as the {} passed for a quotation's net, sets no style sheet, so the
    // value keeps the normal text colour.
    if (color.isValid()) v->setStyleSheet(QStringLiteral("color:%1;").arg(color.name()));
    layout->addWidget(l);
    layout->addStretch(1);
    layout->addWidget(v);
    return row;
}

// Shared by the PDF button and the A4 print choice, so both give the same document. The invoice
// comes by value and its lines are copied into the coroutine's frame, where they live until the
// PDF is made.
QCoro::Task<QByteArray> salesInvoicePdf(PublishingSalesInvoice invoice)
{
    const QList<PublishingSaleItem> lines = invoice.items;
    co_return co_await DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), invoice, lines,
                                                                  QStringLiteral("فاتورة مبيعات"), invoice.buyerName,
                                                                  invoice.buyerPhone);
}

AppDialog *showSalesInvoiceDetails(QWidget *context, const PublishingSalesInvoice &inv)
{
    QVBoxLayout *rows = nullptr;
    AppDialog *dialog =
        detailsDialog(context, QStringLiteral("تفاصيل فاتورة رقم #") + QString::number(inv.number), 600, &rows);
    rows->addWidget(summaryRow(QStringLiteral("العميل:"), DocumentLists::partyText(inv.partyName)));
    // The telephone is nested under the buyer's name: an invoice with a telephone but no name
    // shows neither row.
    if (inv.buyerName && !inv.buyerName->isEmpty()) {
        rows->addWidget(summaryRow(QStringLiteral("اسم المشترى:"), *inv.buyerName));
        if (inv.buyerPhone && !inv.buyerPhone->isEmpty())
            rows->addWidget(summaryRow(QStringLiteral("التليفون:"), *inv.buyerPhone));
    }
    rows->addWidget(summaryRow(QStringLiteral("التاريخ:"), inv.date));
    rows->addWidget(divider());
    for (const PublishingSaleItem &line : inv.items)
        rows->addWidget(itemEntry(line.bookName,
                                  QStringLiteral("العدد: ") + QString::number(line.quantity) + QStringLiteral(" × ")
                                      + whole(line.price) + kPound,
                                  whole(line.total) + kPound, true));
    rows->addWidget(divider());
    rows->addWidget(summaryRow(QStringLiteral("الإجمالي قبل الخصم (ج.م):"), whole(inv.total) + kPound));
    if (const std::optional<double> discount = DocumentMath::screenDiscount(inv.total, inv.netTotal))
        rows->addWidget(summaryRow(QStringLiteral("إجمالي الخصم (ج.م):"), whole(*discount) + kPound, Theme::error));
    rows->addWidget(summaryRow(QStringLiteral("الصافي النهائي (ج.م):"), whole(inv.netTotal) + kPound, kIndigo, true));
    // The currency figures the printed invoice shows.
    if (const PrintedDocument::Totals t = PrintedDocument::totals(inv); t.currencyMode) {
        // Refers into t, which lives until the end of this block; it must not be captured by the
        // button handlers below.
        const QString &c = t.currencyLabel;
        rows->addWidget(divider());
        rows->addWidget(
            summaryRow(QStringLiteral("الإجمالي بـ ") + c + QLatin1Char(':'), whole(t.total) + QLatin1Char(' ') + c));
        // The flag comes with the currency totals and is independent of the pound discount row
        // above, so one row can appear without the other.
        if (t.showDiscount)
            rows->addWidget(summaryRow(QStringLiteral("إجمالي الخصم بـ ") + c + QLatin1Char(':'),
                                       whole(t.discount) + QLatin1Char(' ') + c, Theme::error));
        rows->addWidget(summaryRow(QStringLiteral("الصافي بـ ") + c + QLatin1Char(':'),
                                   whole(t.net) + QLatin1Char(' ') + c, kDarkBlue, true));
    }
    QPointer<AppDialog> guard(dialog);
    QPushButton *print = dialog->addAction(QStringLiteral("طباعة"), QStringLiteral("primary"));
    print->setObjectName(QStringLiteral("DetailsPrintButton"));
    // The handler copies the invoice, since the caller's reference may be dead by the time of the
    // click. The details dialog stays open under the print choice.
    QObject::connect(print, &QPushButton::clicked, dialog, [dialog, inv] { showPrintChoice(dialog, inv); });
    QPushButton *pdf = dialog->addAction(QStringLiteral("PDF"), QStringLiteral("danger"));
    pdf->setObjectName(QStringLiteral("DetailsPdfButton"));
    QObject::connect(pdf, &QPushButton::clicked, dialog, [dialog, pdf, inv] {
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's
        // frame, so the Work must stay alive until its task ends; that is why it is moved into the
        // runner and not passed by reference.
        ActionRunner::Work work = [inv]() -> QCoro::Task<std::optional<QString>> {
            const QByteArray bytes = co_await salesInvoicePdf(inv);
            co_await PrintService::instance().sharePdf(bytes, QStringLiteral("invoice_%1.pdf").arg(inv.number));
            co_return std::nullopt;
        };
        runOn(dialog, QStringLiteral("خطأ في التصدير: "), std::move(work), pdf);
    });
    QPushButton *excel = dialog->addAction(QStringLiteral("إكسيل"), QStringLiteral("success"));
    excel->setObjectName(QStringLiteral("DetailsExcelButton"));
    QObject::connect(excel, &QPushButton::clicked, dialog, [dialog, excel, inv] {
        // The dialog can be closed while the export runs, hence the QPointer. The file is then
        // still written and opened; only the message is skipped.
        ActionRunner::Work work = [inv, dialog = QPointer<QWidget>(dialog)]() -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> path =
                co_await ExcelService::exportSingleInvoiceToExcel(QStringLiteral("اسم العميل"), inv,
                                                                  QStringLiteral("فاتورة مبيعات"));
            // Without a path nothing is opened and no message appears.
            if (path) {
                DocumentListPage::openFile(*path);
                // The message's action can run after this coroutine has ended, so it captures its
                // own copy of the path.
                const QString file = *path;
                if (dialog)
                    SnackBar::fileSaved(dialog, DocumentListPage::exportedText(), file,
                                        [file] { DocumentListPage::openFile(file); });
            }
            co_return std::nullopt;
        };
        runOn(dialog, QStringLiteral("خطأ في التصدير: "), std::move(work), excel);
    });
    addClose(dialog);
    // open() returns at once, so the caller gets the dialog before the user has done anything in
    // it.
    dialog->open();
    return dialog;
}

// Read only: closing is its one button. Prices and totals go through plainAmount instead of whole,
// and each detail line ends with the author's name.
AppDialog *showPurchaseInvoiceDetails(QWidget *context, const PublishingPurchaseInvoice &inv)
{
    QVBoxLayout *rows = nullptr;
    AppDialog *dialog =
        detailsDialog(context, QStringLiteral("تفاصيل فاتورة مشتريات رقم #") + QString::number(inv.number), 600, &rows);
    rows->addWidget(summaryRow(QStringLiteral("المورد:"), DocumentLists::partyText(inv.partyName)));
    rows->addWidget(summaryRow(QStringLiteral("التاريخ:"), Filters::dayText(inv.date)));
    rows->addWidget(divider());
    for (const PublishingPurchaseItem &line : inv.items)
        rows->addWidget(itemEntry(line.bookName,
                                  QStringLiteral("العدد: ") + QString::number(line.quantity) + QStringLiteral(" × ")
                                      + DocumentLists::plainAmount(line.price) + QStringLiteral(" ج.م  |  ")
                                      + line.authorName,
                                  DocumentLists::plainAmount(line.total) + kPound, true));
    rows->addWidget(divider());
    rows->addWidget(summaryRow(QStringLiteral("الإجمالي قبل الخصم:"), DocumentLists::plainAmount(inv.total) + kPound));
    // The discount has two decimals here, unlike in the sales invoice dialog, which shows it
    // without any.
    if (const std::optional<double> discount = DocumentMath::screenDiscount(inv.total, inv.netTotal))
        rows->addWidget(summaryRow(QStringLiteral("إجمالي الخصم:"), two(*discount) + kPound, Theme::error));
    rows->addWidget(summaryRow(QStringLiteral("الصافي النهائي:"), DocumentLists::plainAmount(inv.netTotal) + kPound,
                               kIndigo, true));
    addClose(dialog);
    dialog->open();
    return dialog;
}

AppDialog *showSalesReturnDetails(QWidget *context, const PublishingSalesReturn &r)
{
    QVBoxLayout *rows = nullptr;
    AppDialog *dialog =
        detailsDialog(context, QStringLiteral("تفاصيل مرتجع رقم #") + QString::number(r.number), 500, &rows);
    // The whole body comes from fillReturn, so a change there shows in the purchase return dialog
    // too.
    fillReturn(rows, r, QStringLiteral("العميل:"), r.partyName);
    addClose(dialog);
    dialog->open();
    return dialog;
}

AppDialog *showPurchaseReturnDetails(QWidget *context, const PublishingPurchaseReturn &r)
{
    QVBoxLayout *rows = nullptr;
    AppDialog *dialog =
        detailsDialog(context, QStringLiteral("تفاصيل مرتجع مشتريات رقم #") + QString::number(r.number), 500, &rows);
    // Differs from the sales return only in heading and party label.
    fillReturn(rows, r, QStringLiteral("المورد:"), r.partyName);
    addClose(dialog);
    dialog->open();
    return dialog;
}

AppDialog *showQuotationDetails(QWidget *context, const PublishingQuotation &q)
{
    QVBoxLayout *rows = nullptr;
    AppDialog *dialog =
        detailsDialog(context, QStringLiteral("تفاصيل عرض السعر #") + QString::number(q.number), 500, &rows);
    // Decides the currency row, the item figures and the currency net; the name can be
    // dereferenced below only where this is true.
    const bool inCurrency = q.currencyName && !q.currencyName->isEmpty();
    rows->addWidget(summaryRow(QStringLiteral("العميل:"), DocumentLists::partyText(q.partyName)));
    rows->addWidget(summaryRow(QStringLiteral("التاريخ:"), Filters::dayText(q.date)));
    if (inCurrency) rows->addWidget(summaryRow(QStringLiteral("العملة:"), *q.currencyName));
    rows->addWidget(divider());
    auto *heading = new QLabel(QStringLiteral("الأصناف:"));
    heading->setFont(Theme::font(14, true));
    rows->addWidget(heading);
    for (const PublishingQuotationItem &line : q.items) {
        QString value;
        // Chosen line by line: 3 copies at 20 read "3 × 20 = 60" and the currency name, while a
        // line without a currency price falls back to pounds even in a currency quotation.
        if (inCurrency && line.currencyPrice)
            value = QString::number(line.quantity) + QStringLiteral(" × ") + whole(*line.currencyPrice)
                    + QStringLiteral(" = ") + whole(line.currencyTotal.value_or(0)) + QLatin1Char(' ')
                    + *q.currencyName;
        else
            value = QString::number(line.quantity) + QStringLiteral(" × ") + whole(line.price) + QStringLiteral(" = ")
                    + whole(line.total) + kPound;
        rows->addWidget(summaryRow(line.bookName, value));
    }
    rows->addWidget(divider());
    // Depends on the quotation's own currency name, not on currencyMode as in the invoice and
    // return dialogs.
    if (inCurrency) {
        // The currency net the printed quotation shows.
        rows->addWidget(summaryRow(QStringLiteral("الصافي (") + *q.currencyName + QStringLiteral("):"),
                                   whole(PrintedDocument::totals(q).net) + QLatin1Char(' ') + *q.currencyName,
                                   kDarkBlue, true));
        rows->addWidget(divider());
    }
    rows->addWidget(summaryRow(QStringLiteral("الإجمالي (ج.م):"), whole(q.total) + kPound));
    if (const std::optional<double> discount = DocumentMath::screenDiscount(q.total, q.netTotal))
        rows->addWidget(summaryRow(QStringLiteral("الخصم:"), whole(*discount) + kPound, Theme::error));
    rows->addWidget(summaryRow(QStringLiteral("الصافي (ج.م):"), whole(q.netTotal) + kPound, {}, true));
    addClose(dialog);
    dialog->open();
    return dialog;
}

// Asks for receipt or A4, then prints. The invoice is taken by value because it is needed after
// the wait, when the caller's copy may be gone.
QCoro::Task<void> showPrintChoice(QWidget *context, PublishingSalesInvoice invoice)
{
    QPointer<QWidget> owner(context);
    auto *dialog = new AppDialog(context);
    dialog->setObjectName(QStringLiteral("PrintChoiceDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setHeading(QStringLiteral("اختيار نوع الطباعة"));
    dialog->contentLayout()->addWidget(new QLabel(QStringLiteral("اختر نوع الطباعة المطلوبة:"), dialog));
    QPushButton *receipt = dialog->addAction(QStringLiteral("بون حراري"), QStringLiteral("accent"));
    receipt->setObjectName(QStringLiteral("ReceiptChoice"));
    QPushButton *a4 = dialog->addAction(QStringLiteral("فاتورة A4"), QStringLiteral("primary"));
    a4->setObjectName(QStringLiteral("A4Choice"));
    // done() ends the wait below with the given code as its result.
    QObject::connect(receipt, &QPushButton::clicked, dialog, [dialog] { dialog->done(kReceiptChoice); });
    QObject::connect(a4, &QPushButton::clicked, dialog, [dialog] { dialog->done(kA4Choice); });
    // The dialog deletes itself on closing, so neither it nor its buttons may be touched after
    // this line.
    const int choice = co_await AppDialog::openAndWait(dialog);
    // Stops if the window that asked was destroyed during the wait, or if the dialog was dismissed
    // without a choice.
    if (!owner || (choice != kReceiptChoice && choice != kA4Choice)) co_return;
    const bool asReceipt = choice == kReceiptChoice;
    // No triggers are given: the button clicked belonged to the choice dialog, which is already
    // closed.
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    ActionRunner::Work work = [invoice, asReceipt]() -> QCoro::Task<std::optional<QString>> {
        QByteArray bytes;
        if (asReceipt)
            bytes = co_await DocumentPdfs::generatePublishingInvoiceReceiptPdf(invoice.buyerName, invoice.buyerPhone,
                                                                               invoice, invoice.items);
        else
            bytes = co_await salesInvoicePdf(invoice);
        // Invoice 7 gives the job name "receipt_7" or "invoice_7", depending on the choice.
        const QString job =
            (asReceipt ? QStringLiteral("receipt_") : QStringLiteral("invoice_")) + QString::number(invoice.number);
        co_await PrintService::instance().printPdf(bytes, job);
        co_return std::nullopt;
    };
    co_await ActionRunner::run(owner, std::move(options), std::move(work));
}

} // namespace DocumentDetails
