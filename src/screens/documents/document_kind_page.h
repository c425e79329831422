#pragma once
// One commercial document list over one record type. The lists of sales and purchase
// invoices and of sales and purchase returns differ only in what their DocumentKind names
// (the record, the store's list and operations, the texts, the documents a row hands out
// and the add button's rule); the table, filters, row actions, delete and report are here.
#include "domain/permission_catalogue.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/documents/document_list_page.h"
#include "services/reports/document_pdfs.h"
#include "services/xlsx/excel_service.h"
#include "tables/record_table_model.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/theme.h"

#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

template <typename Record>
struct DocumentKind
{
    // Always shown (a press may still ask `addPermission`), or shown only to users who may
    // edit invoices.
    enum class AddRule { Always, OnlyWithEditRight };
    using List = const QList<Record> &(PublishingProvider::*)() const;
    using Changed = void (PublishingProvider::*)();
    using Reload = QCoro::Task<void> (PublishingProvider::*)();
    using Remove = QCoro::Task<void> (PublishingProvider::*)(QString id);
    using Report = std::function<QCoro::Task<QByteArray>(QList<Record> documents, DocumentLists::Filter filter)>;

    QString objectName;
    QString title;
    QString partyLabel; // the party box's hint and the A4 document's party caption
    QString emptyText;

    List list = nullptr;
    Changed changed = nullptr;
    Reload reload = nullptr;
    Remove remove = nullptr;
    // Set: the currency box, filled from these names and, with `movementCurrencies`, from
    // those of the party account movements.
    std::optional<QString> Record::*currency = nullptr;
    bool movementCurrencies = false;

    QList<RecordColumn<Record>> columns;

    QString addText;
    AddRule addRule = AddRule::Always;
    QString addPermission{};
    QString addRefusal{};
    std::function<void()> add;

    QString documentTitle; // of the A4 document and the spreadsheet
    QString excelParty; // the spreadsheet's party caption
    QString printJob; // + number
    QString pdfFile; // + number + ".pdf"
    std::function<void(QWidget *, const Record &)> details;
    // In place of printing the A4 document (the sales invoice's print choice).
    std::function<void(QWidget *, const Record &)> print{};
    // In place of the A4 document shared as PDF.
    std::function<QCoro::Task<QByteArray>(Record)> pdf{};

    QString deleteRefusal;
    std::function<QString(const Record &)> deleteQuestion;
    QString deleteSuccess{}; // empty: the reloaded list says it

    QString reportJob;
    bool reportFiltered = false; // the report holds the shown documents, else all of them
    Report report;
};

template <typename Record>
class DocumentKindPage : public DocumentListPage
{
public:
    using Kind = DocumentKind<Record>;

    // `users` decides the add button under AddRule::OnlyWithEditRight (unread, and may be
    // null, under AddRule::Always).
    DocumentKindPage(Kind kind, PublishingProvider *business, UserProvider *users, QWidget *parent = nullptr)
        : DocumentListPage(kind.title, kind.partyLabel, kind.currency != nullptr, kind.emptyText, business, parent),
          m_kind(std::move(kind)), m_users(users), m_model(m_kind.columns)
    {
        setObjectName(m_kind.objectName);
        setModel(&m_model);
        setRowFields([this](int row) {
            const Record &d = m_model.record(row);
            return Fields{d.date, currencyOf(d), d.partyName};
        });
        setRowActions(m_model.columnCount() - 1, rowActions());
        connect(printButton(), &QToolButton::clicked, this, [this] { printList(); });
        connect(refreshButton(), &QToolButton::clicked, this, [this] { QuietLoad::reload(store(), m_kind.reload); });
        connect(store(), m_kind.changed, this, [this] { showList(); });
        if (m_kind.movementCurrencies) {
            // A new movement changes only the currency box, not the rows.
            connect(store(), &PublishingProvider::clientTransactionsChanged, this, [this] {
                readMovementCurrencies();
                showCurrencies();
            });
            readMovementCurrencies();
        }
        if (m_kind.addRule == Kind::AddRule::OnlyWithEditRight)
            connect(m_users, &UserProvider::changed, this, [this] { rebuildAddButton(); });
        rebuildAddButton();
        showList();
    }

    // Null while the user may not add documents of the kind.
    QPushButton *addButton() const { return m_add; }
    const RecordTableModel<Record> &model() const { return m_model; }

    // The documents the filters keep, in the store's order.
    QList<Record> filteredDocuments() const
    {
        QList<Record> out;
        const QList<Record> &shown = m_model.records();
        for (int row = 0; row < shown.size(); ++row)
            if (rowPasses(row)) out.append(shown.at(row));
        return out;
    }

private:
    const QList<Record> &documents() const { return (store()->*m_kind.list)(); }
    std::optional<QString> currencyOf(const Record &d) const
    {
        return m_kind.currency ? d.*m_kind.currency : std::nullopt;
    }

    static QCoro::Task<QByteArray> a4(QString party, Record d, QString title)
    {
        const auto lines = d.items;
        co_return co_await DocumentPdfs::generatePublishingInvoicePdf(party, d, lines, title);
    }

    QList<RowAction> rowActions()
    {
        const auto makeA4 = [this](const Record &d) -> Bytes {
            if (m_kind.pdf) return [pdf = m_kind.pdf, d] { return pdf(d); };
            return [party = m_kind.partyLabel, title = m_kind.documentTitle, d] { return a4(party, d, title); };
        };
        return {
            {.icon = QStringLiteral("eye"),
             .color = Theme::blue,
             .toolTip = QStringLiteral("عرض التفاصيل"),
             .role = ActionRole::Main,
             .run = [this](int row) { m_kind.details(this, m_model.record(row)); }},
            {.icon = QStringLiteral("printer"),
             .color = Theme::primary,
             .toolTip = QStringLiteral("طباعة الفاتورة"),
             .run =
                 [this](int row) {
                     const Record d = m_model.record(row);
                     if (m_kind.print) {
                         m_kind.print(this, d);
                         return;
                     }
                     printRow(
                         row,
                         [party = m_kind.partyLabel, title = m_kind.documentTitle, d] { return a4(party, d, title); },
                         m_kind.printJob + QString::number(d.number));
                 }},
            {.icon = QStringLiteral("file-text"),
             .color = Theme::error,
             .toolTip = QStringLiteral("تصدير PDF"),
             .run =
                 [this, makeA4](int row) {
                     const Record d = m_model.record(row);
                     shareRow(row, makeA4(d), m_kind.pdfFile + QString::number(d.number) + QStringLiteral(".pdf"));
                 }},
            {.icon = QStringLiteral("file-spreadsheet"),
             .color = Theme::success,
             .toolTip = QStringLiteral("تصدير إكسيل"),
             .run =
                 [this](int row) {
                     exportRow(row, [party = m_kind.excelParty, title = m_kind.documentTitle, d = m_model.record(row)] {
                         return ExcelService::exportSingleInvoiceToExcel(party, d, title);
                     });
                 }},
            {.icon = QStringLiteral("trash-2"),
             .color = Theme::error,
             .toolTip = QStringLiteral("حذف"),
             .role = ActionRole::Delete,
             .permission = QString::fromLatin1(Permissions::deleteInvoices),
             .refusalLabel = m_kind.deleteRefusal,
             .run = [this](int row) { confirmDelete(row); }},
        };
    }

    // Each currency name once, in order of first appearance (the box's order is the same).
    static void addCurrency(QList<std::optional<QString>> &names, QSet<QString> &seen,
                            const std::optional<QString> &name)
    {
        if (name && !name->isEmpty() && !seen.contains(*name)) {
            seen.insert(*name);
            names.append(name);
        }
    }

    void readMovementCurrencies()
    {
        m_movementCurrencies.clear();
        QSet<QString> seen;
        for (const PublishingTransaction &t : store()->clientTransactions())
            addCurrency(m_movementCurrencies, seen, t.currencyName);
    }

    void showCurrencies()
    {
        if (m_kind.currency)
            setCurrencyOptions(DocumentLists::currencyOptions(m_documentCurrencies, m_movementCurrencies));
    }

    void showList()
    {
        const QList<Record> &all = documents();
        QList<std::optional<QString>> parties;
        parties.reserve(all.size());
        m_documentCurrencies.clear();
        QSet<QString> seen;
        for (const Record &d : all) {
            parties.append(d.partyName);
            if (m_kind.currency) addCurrency(m_documentCurrencies, seen, d.*m_kind.currency);
        }
        m_model.setRecords(all);
        setPartyOptions(DocumentLists::partyOptions(parties));
        showCurrencies();
    }

    void rebuildAddButton()
    {
        const bool allowed = m_kind.addRule == Kind::AddRule::Always
                             || m_users->hasPermission(QString::fromLatin1(Permissions::editInvoices));
        if (allowed == (m_add != nullptr)) return;
        if (!allowed) {
            delete m_add;
            m_add = nullptr;
            buttonRow()->hide(); // no gap where it stood
            return;
        }
        m_add = ListScreen::addButton({.text = m_kind.addText,
                                       .icon = QStringLiteral("file-plus-2"),
                                       .permission = m_kind.addPermission,
                                       .refusalLabel = m_kind.addRefusal,
                                       .run = [this] { m_kind.add(); }});
        m_add->setObjectName(QStringLiteral("NewDocumentButton"));
        m_add->setMinimumHeight(50);
        m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QCoro::Task<void> confirmDelete(int row)
    {
        const Record d = m_model.record(row);
        Removal remove = [provider = QPointer<PublishingProvider>(store()), operation = m_kind.remove,
                          id = d.id]() -> QCoro::Task<void> {
            if (provider) co_await (provider.data()->*operation)(id);
        };
        const QString question = m_kind.deleteQuestion(d);
        co_await deleteRow(row, question, std::move(remove), m_kind.deleteSuccess);
    }

    QCoro::Task<void> printList()
    {
        Bytes make = [report = m_kind.report, shown = m_kind.reportFiltered ? filteredDocuments() : documents(),
                      chosen = filter()] { return report(shown, chosen); };
        co_await printReport(std::move(make), m_kind.reportJob);
    }

    Kind m_kind;
    UserProvider *m_users;
    RecordTableModel<Record> m_model;
    QList<std::optional<QString>> m_documentCurrencies; // each name once
    QList<std::optional<QString>> m_movementCurrencies;
    QPushButton *m_add = nullptr;
};
