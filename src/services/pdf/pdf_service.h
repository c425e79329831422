#pragma once
// The PDF documents of the application. Generators are static and keep no state: each takes
// records a screen has already loaded and answers the bytes of one new PDF; none reads the
// server or writes a file.
//
// This part is the kit every generator shares: document fonts (Pdf::FontSource), page
// setups, the company logo and product mark, the list-report header, the report footer,
// the number reader and the way numbers are written (Pdf::formatFixed).
#include "services/app_settings_helper.h"
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_format.h"

#include "domain/accounting_statistics.h"
#include "domain/final_accounts.h"
#include "domain/palette.h"
#include "domain/party_statement.h"
#include "domain/printed_document.h"
#include "domain/trial_balance.h"
#include "models/accounting_models.h"
#include "models/bank_statement_row.h"
#include "models/employee_models.h"
#include "models/packing_list_model.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/transaction_models.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <optional>

// How a row of a statement table looks: its background, its text colour (black when
// none), and bold 11 pt for a total.
struct PdfFinalCellStyle
{
    std::optional<QColor> bgColor{};
    std::optional<QColor> color{};
    bool isTotal = false;
};

namespace ReportBlocks {
struct FooterLines;
}

class PdfService
{
public:
    PdfService() = delete;

    // ---- page setups ----
    // A4 portrait, 32 pt margins: commercial documents, packing lists, account statements.
    static Pdf::PageSetup documentPage() { return Pdf::PageSetup::a4Portrait(32, 32); }
    // One page of 227 x 600 pt, 8 pt margins: the 80 mm sales receipt.
    static Pdf::PageSetup receiptPage() { return Pdf::PageSetup::custom(227, 600, 8); }
    // A4 portrait, 2 cm margins: list reports, accounting reports, the monthly statement.
    static Pdf::PageSetup reportPage() { return Pdf::PageSetup::a4Portrait(); }
    // A4 landscape, 2 cm margins: client, supplier and book lists.
    static Pdf::PageSetup landscapeReportPage() { return Pdf::PageSetup::a4Landscape(); }
    // A4 portrait, 32 pt left and right, 20 pt top and bottom: treasury and bank statements.
    static Pdf::PageSetup treasuryPage() { return Pdf::PageSetup::a4Portrait(32, 20); }
    // A4 portrait, 10 pt left and right, 16 pt top and bottom: the staff account report.
    static Pdf::PageSetup staffPage() { return Pdf::PageSetup::a4Portrait(10, 16); }

    // ---- colours of the kit ----
    static QColor secondaryTextColor() { return QColor(Palette::secondaryText); }
    static QColor headerRuleColor() { return QColor(Palette::deepOrange); }

    // ---- images ----
    // The company logo (the identity store's custom one, else the application logo), or
    // none when there are no bytes. Throws PdfImageException when the bytes are not an image.
    static QCoro::Task<std::optional<QImage>> loadLogoImage();
    // The product mark "assets/images/logo_1.png"; none when it cannot be loaded.
    static QCoro::Task<std::optional<QImage>> loadAssetLogo();

    // ---- shared blocks ----
    // The header of the list and staff reports: company name (the built-in name when empty)
    // at the right and the logo box at the left, the title, the report date and subtitle,
    // and an orange rule.
    static QCoro::Task<Pdf::ElementPtr> buildPublishingReportHeader(const Pdf::Font &bold, const QString &companyName,
                                                                    const Pdf::Font &regular,
                                                                    const std::optional<QImage> &logo,
                                                                    const QString &subtitle, const QString &title);
    // The report footer of one page: "صفحة n من m" at the right and the product mark at the
    // left, or the counter alone, centred, without a mark.
    static Pdf::ElementPtr buildFooter(const Pdf::Context &context, const Pdf::Font &regular,
                                       const std::optional<QImage> &productMark);

    // ---- commercial documents, receipt, packing list (services/reports/) ----
    // The A4 document: header with the title and number, party, payment kind and day; the
    // lines; total, discount and net; the net in words; the document footer on every page.
    // Titles and party captions as the screens pass them ("فاتورة مبيعات", "اسم العميل" ...).
    static QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption, PublishingSalesInvoice document,
                                                                QList<PublishingSaleItem> lines, QString title,
                                                                std::optional<QString> buyerName = std::nullopt,
                                                                std::optional<QString> buyerPhone = std::nullopt);
    static QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption, PublishingQuotation document,
                                                                QList<PublishingQuotationItem> lines, QString title);
    static QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption, PublishingSalesReturn document,
                                                                QList<PublishingReturnItem> lines, QString title);
    static QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption,
                                                                PublishingPurchaseInvoice document,
                                                                QList<PublishingPurchaseItem> lines, QString title);
    static QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption, PublishingPurchaseReturn document,
                                                                QList<PublishingPurchaseReturnItem> lines,
                                                                QString title);
    // The same from a document already in its printed form, its header included.
    static QByteArray buildCommercialDocumentPdf(const PrintedDocument::Document &document);
    // The payment kind a document prints: "آجلة", "نقدية خزينة", "نقدية بنك"; none for a quotation.
    template <typename Record>
    static QString getPaymentType(const Record &document)
    {
        return PrintedDocument::paymentKindOf(document);
    }
    // The header block of the A4 document.
    struct InvoiceHeader
    {
        QString companyName;
        int nameSize = 20;
        bool nameBold = true;
        std::optional<QImage> logo;
        QString title;
        int number = 0;
        QString partyCaption, partyName;
        std::optional<QString> buyerName, buyerPhone;
        QString paymentKind, day;
    };
    static Pdf::ElementPtr buildPublishingInvoiceHeader(const Pdf::Font &regular, const Pdf::Font &bold,
                                                        const InvoiceHeader &header);
    // The footer of one page of the A4 document and the packing list: the contact lines each in
    // its size and weight, the product mark and the page counter.
    static Pdf::ElementPtr buildPublishingInvoiceFooter(const Pdf::Context &context, const Pdf::Font &regular,
                                                        const Pdf::Font &bold, const ReportBlocks::FooterLines &lines,
                                                        const std::optional<QImage> &productMark);

    // The 80 mm receipt of a sales invoice: one page 227 pt wide, as tall as its content and
    // at least 600 pt (a roll has no fixed length, so a long invoice is never cut).
    static QCoro::Task<QByteArray> generatePublishingInvoiceReceiptPdf(std::optional<QString> buyerName,
                                                                       std::optional<QString> buyerPhone,
                                                                       PublishingSalesInvoice invoice,
                                                                       QList<PublishingSaleItem> lines);

    // The packing list with the optional columns its config chooses, signatures at the end.
    static QCoro::Task<QByteArray> generatePackingListPdf(QList<PublishingBook> catalogue, PackingList packingList);
    // The book warehouse on landscape pages: the company line, "تقرير مخزن الكتب" with the
    // date and the category (none: all), one row per book in the order given under the
    // chosen optional columns, then the total copies and their value at selling price
    // (services/reports/books_report.cpp).
    static QCoro::Task<QByteArray> generatePublishingBooksReport(QList<PublishingBook> books,
                                                                 std::optional<QString> categoryName,
                                                                 QStringList columns);

    // ---- the four document list reports ----
    // `currency`: none or "الكل" for all, "ج.م", or a foreign currency (rows show its net).
    static QCoro::Task<QByteArray> generatePublishingSalesReport(std::optional<QString> currency,
                                                                 QList<PublishingSalesInvoice> invoices);
    static QCoro::Task<QByteArray> generatePublishingSalesReturnsReport(QList<PublishingSalesReturn> returns);
    static QCoro::Task<QByteArray> generatePublishingPurchaseReport(QList<PublishingPurchaseInvoice> invoices);
    static QCoro::Task<QByteArray> generatePublishingPurchaseReturnsReport(QList<PublishingPurchaseReturn> returns);

    // ---- register reports ----
    // The contact list of clients or suppliers, one row per party in the order given, on
    // landscape pages (services/reports/clients_report.cpp).
    static QCoro::Task<QByteArray> generatePublishingClientsReport(QList<PublishingClient> clients,
                                                                   QString title = QStringLiteral("تقرير العملاء"));

    // ---- accounting reports (services/reports/) ----
    // The trial balance: one row per account ("code", "name", debit and credit as the
    // screen reads them) and the totals row.
    static QCoro::Task<QByteArray> generateTrialBalancePdf(QList<TrialBalance::Row> rows);
    // The general journal: one row per line of the given entries; the two days only label
    // the period.
    static QCoro::Task<QByteArray> generateJournalPdf(QList<Account> accounts, std::optional<QDate> endDate,
                                                      QList<JournalEntry> entries, std::optional<QDate> startDate);
    // The four final statements, each on pages of its own, as FinalAccounts computes them
    // (the screen shows the same figures).
    static QCoro::Task<QByteArray> generateFinalReportsPdf(FinalAccounts::BalanceSheet balanceSheet,
                                                           FinalAccounts::IncomeStatement incomeStatement,
                                                           FinalAccounts::ProfitAndLoss profitAndLoss,
                                                           FinalAccounts::Trading tradingAccount);
    // The accounting statistics: four count boxes and one row per account row (the rows
    // the screen shows; an unreadable balance prints "-").
    static QCoro::Task<QByteArray> generateAccountingStatisticsPdf(QList<AccountingStatistics::Row> rows,
                                                                   int automatedCount, int manualCount, int totalCount);

    // The header of the accounting reports: company name and logo box, title, date line.
    static Pdf::ElementPtr buildFinalReportHeader(const Pdf::Font &bold, const QString &companyName,
                                                  const QString &dateLine, const Pdf::Font &regular,
                                                  const std::optional<QImage> &logo, bool nameBold, int nameSize,
                                                  const QString &title);
    // The orange header row of the accounting tables.
    static Pdf::TableRow finalTableHeaderRow(const QStringList &headers, const Pdf::Font &bold);
    // A heading row of a statement table.
    static Pdf::TableRow finalTableSectionRow(const QString &text, const Pdf::Font &bold);
    using FinalCellStyle = PdfFinalCellStyle;
    // A label and its amount.
    static Pdf::TableRow finalTableCellRow(const QString &label, const QString &amount, const Pdf::Font &regular,
                                           const Pdf::Font &bold, const FinalCellStyle &style = FinalCellStyle());
    // One count box of the statistics report.
    static Pdf::ElementPtr buildWhiteStatBox(const QString &label, const QString &value, const Pdf::Font &regular,
                                             const Pdf::Font &bold);
    // ---- staff (services/reports/staff_report.cpp, employee_month_statement.cpp) ----
    // One line per employee with days, advances, deductions, extras and net, and a totals
    // line (figures by employee id, 0 when missing; the net from StaffRules::staffReport).
    static QCoro::Task<QByteArray>
    generateEmployeesReport(QHash<QString, int> absentDays, QHash<QString, double> advances,
                            QHash<QString, double> deductions, QHash<QString, double> earnings,
                            QHash<QString, double> extras, QHash<QString, int> presentDays, QList<Employee> employees);
    // One employee's month (1 to 12): the transactions, the days present and absent and
    // the balance due (StaffRules::monthStatement).
    static QCoro::Task<QByteArray> generateEmployeeMonthlyReport(QList<Attendance> attendance, Employee employee,
                                                                 int month, QList<EmployeeTransaction> transactions,
                                                                 int year);

    // ---- account, treasury and bank statements ----
    // The account statement "كشف حساب" of one party (none: all): the screen's rows and
    // totals as they are (services/reports/account_statement_report.cpp).
    static QCoro::Task<QByteArray> generatePublishingClientTreasuryReport(std::optional<QString> partyName,
                                                                          std::optional<QString> currency,
                                                                          PartyStatement::Statement statement);
    // One item of the statement's balance box: the label over the whole amount.
    static Pdf::ElementPtr buildSummaryItem(const Pdf::Font &bold, const QColor &colour, const Pdf::Font &regular,
                                            const QString &label, double amount);
    // The house treasury statement of exactly the movements given; names and days only
    // label the header.
    static QCoro::Task<QByteArray> generatePublishingHouseTreasuryReport(std::optional<QString> clientName,
                                                                         std::optional<QDate> end,
                                                                         std::optional<QDate> start,
                                                                         std::optional<QString> supplierName,
                                                                         QList<HouseTransaction> movements);
    // The bank statement of the rows given, with the caller's totals and account balance.
    static QCoro::Task<QByteArray> generateBankReport(std::optional<QString> clientName, std::optional<QDate> end,
                                                      std::optional<QDate> start, std::optional<QString> supplierName,
                                                      QList<BankStatementRow> rows, double balance, double withdrawals,
                                                      double deposits);
    // The printed label of a bank operation code.
    static QString translateBankType(const std::optional<QString> &code);

    // ---- values ----
    // A number (integer or real) as a real; anything else (none, a text, even a numeric
    // one, a flag, a list, a map) gives 0.
    static double num(const QJsonValue &value);
    static double num(const QVariant &value);
    // Today as "yyyy/MM/dd" with Western digits.
    static QString todayText();
};
