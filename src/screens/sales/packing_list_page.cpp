/*
 * Shows the store's packing lists as a filtered table and starts what can be done with one. Rows
 * flow one way: the store signals packingListsChanged, showList copies its lists into m_model, and
 * the proxy decides what is visible. The row handlers are given model rows, so they read their
 * record from m_model before they print, share, export or delete. The details dialog prints by
 * finding its record again and triggering the table's own row action. Opening the editor and
 * deleting are coroutines that wait on the store.
 */
#include "screens/sales/packing_list_page.h"

#include "domain/clock.h"
#include "domain/money.h"
#include "domain/permission_catalogue.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "screens/documents/document_details.h"
#include "screens/sales/packing_list_editor.h"
#include "services/reports/document_pdfs.h"
#include "services/xlsx/excel_service.h"
#include "tables/record_filter_proxy.h"
#include "tables/record_table_model.h"
#include "widgets/app_dialog.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {
QString kindText(const PackingList &p)
{
    // Only the exact text "sales" reads as a sales invoice; any other value, an empty one
    // included, reads as a purchase return.
    return p.invoiceType == QLatin1String("sales") ? QStringLiteral("فاتورة مبيعات") : QStringLiteral("مرتجع مشتريات");
}

// The order must match the page's Column enum: the row buttons are placed by Actions, which is 5,
// the sixth entry here. That entry has a title and no display because it carries buttons instead
// of text.
QList<RecordColumn<PackingList>> packingColumns()
{
    return {
        {.title = QStringLiteral("رقم الكشف"),
         .display = [](const PackingList &p) { return QStringLiteral("#") + QString::number(p.number); }},
        // The mark keeps "2025-03-05 15:00" day first in the right-to-left table.
        {.title = QStringLiteral("التاريخ"),
         .display = [](const PackingList &p) { return QChar(Money::leftToRightMark) + p.date; }},
        {.title = QStringLiteral("نوع الفاتورة"), .display = kindText},
        {.title = QStringLiteral("رقم الفاتورة"),
         .display = [](const PackingList &p) { return QStringLiteral("#") + QString::number(p.invoiceNumber); }},
        {.title = QStringLiteral("الحساب"),
         .display = [](const PackingList &p) { return p.partyName.value_or(QString()); }},
        {.title = QStringLiteral("إجراءات")},
    };
}

// The lines of the details dialog: position, book, category when chosen, copies, parcel.
struct DetailLine
{
    int position;
    PackingListItem item;
    QString category;
};
} // namespace

// The row actions below stand in the order of the Action enum, which the details dialog relies on
// when it triggers Print (1, the second entry). A new action needs its place in both.
PackingListPage::PackingListPage(PublishingProvider *business, QWidget *parent)
    : DocumentListPage(QStringLiteral("كشوف التعبئة"), QStringLiteral("الحساب"), false,
                       QStringLiteral("لا توجد كشوف تعبئة مسجلة في هذه الفلاتر"), business, parent),
      m_model(packingColumns())
{
    setObjectName(QStringLiteral("PackingListPage"));
    setModel(&m_model);
    printButton()->hide(); // no list report here
    // The ListScreen:: prefix is needed because this class declares its own addButton(), which
    // hides the inherited one that builds a button.
    m_add = ListScreen::addButton({.text = QStringLiteral("كشف تعبئة جديد"),
                                   .icon = QStringLiteral("file-plus-2"),
                                   .permission = QString::fromLatin1(Permissions::editInvoices),
                                   .refusalLabel = QStringLiteral("إضافة كشف تعبئة"),
                                   .run = [this] { showPackingDialog(); }});
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setMinimumHeight(50);
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRowFields([this](int row) {
        const PackingList &p = m_model.record(row);
        return Fields{p.date, std::nullopt, p.partyName};
    });
    setRowActions(Actions,
                  {
                      {.icon = QStringLiteral("eye"),
                       .color = Theme::blue,
                       .toolTip = QStringLiteral("عرض التفاصيل"),
                       .role = ActionRole::Main,
                       .run = [this](int row) { showPackingDetails(m_model.record(row)); }},
                      {.icon = QStringLiteral("printer"),
                       .color = Theme::primary,
                       .toolTip = QStringLiteral("طباعة الكشف"),
                       .run =
                           [this](int row) {
                               // The work keeps its own copies of the list and the books, so a
                               // reload that replaces the model's records while it runs cannot
                               // change what is printed.
                               const PackingList p = m_model.record(row);
                               const QList<PublishingBook> books = store()->books();
                               printRow(
                                   row, [books, p] { return DocumentPdfs::generatePackingListPdf(books, p); },
                                   QStringLiteral("packing_list_%1").arg(p.number));
                           }},
                      {.icon = QStringLiteral("file-text"),
                       .color = Theme::error,
                       .toolTip = QStringLiteral("تصدير PDF"),
                       .run =
                           [this](int row) {
                               // The document is the same as for printing; here the name is a file
                               // name with its extension, so list 12 becomes packing_list_12.pdf.
                               const PackingList p = m_model.record(row);
                               const QList<PublishingBook> books = store()->books();
                               shareRow(
                                   row, [books, p] { return DocumentPdfs::generatePackingListPdf(books, p); },
                                   QStringLiteral("packing_list_%1.pdf").arg(p.number));
                           }},
                      {.icon = QStringLiteral("file-spreadsheet"),
                       .color = Theme::success,
                       .toolTip = QStringLiteral("تصدير إكسيل"),
                       .run =
                           [this](int row) {
                               const PackingList p = m_model.record(row);
                               const QList<PublishingBook> books = store()->books();
                               exportRow(row, [books, p] { return ExcelService::exportPackingListToExcel(books, p); });
                           }},
                      {.icon = QStringLiteral("trash-2"),
                       .color = Theme::error,
                       .toolTip = QStringLiteral("حذف"),
                       .role = ActionRole::Delete,
                       .permission = QString::fromLatin1(Permissions::deleteInvoices),
                       .refusalLabel = QStringLiteral("حذف كشف التعبئة"),
                       .run = [this](int row) { confirmDelete(row); }},
                  });
    connect(refreshButton(), &QToolButton::clicked, this,
            [this] { QuietLoad::reload(store(), &PublishingProvider::fetchPackingLists); });
    connect(store(), &PublishingProvider::packingListsChanged, this, &PackingListPage::showList);
    // The signal tells of later changes, so lists the store already holds are shown by this first
    // call.
    showList();
}

// Replaces the records whole and rebuilds the account choices from every list in the store, not
// from the rows now visible, so choosing one account does not take the others out of the choices.
void PackingListPage::showList()
{
    QList<std::optional<QString>> accounts;
    for (const PackingList &p : store()->packingLists())
        accounts.append(p.partyName);
    m_model.setRecords(store()->packingLists());
    setPartyOptions(DocumentLists::partyOptions(accounts));
}

QCoro::Task<void> PackingListPage::showPackingDialog()
{
    QPointer<PackingListPage> self(this);
    PublishingProvider *store = this->store();
    int number = 0;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في فتح نموذج كشف التعبئة: ")};
    // The work writes into number by reference. That holds because number lives in this
    // coroutine's frame, which is kept while run is awaited below.
    ActionRunner::Work work = [store, &number]() -> QCoro::Task<std::optional<QString>> {
        number = co_await store->getNextPackingNumber();
        co_return std::nullopt;
    };
    // Any outcome but Done ends here, so the editor is not opened on the starting value 0.
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) != ActionRunner::Outcome::Done) co_return;
    auto *editor = new PackingListEditor(this, store, number, Clock::now());
    editor->open();
}

// Builds the dialog from the record as it stands now and returns at once, since open() does not
// wait for the dialog to close. Later changes in the store do not reach an open dialog.
void PackingListPage::showPackingDetails(const PackingList &list)
{
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("PackingDetailsDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setHeading(QStringLiteral("تفاصيل كشف تعبئة رقم #") + QString::number(list.number));
    auto *head = new QLabel(QStringLiteral("التاريخ: ") + QChar(Money::leftToRightMark) + list.date
                                + QStringLiteral("    نوع المصدر: ") + kindText(list)
                                + QStringLiteral("    رقم الفاتورة: #") + QString::number(list.invoiceNumber),
                            dialog);
    dialog->contentLayout()->addWidget(head);
    dialog->contentLayout()->addWidget(
        new QLabel(QStringLiteral("الحساب: ") + (list.partyName ? *list.partyName : QStringLiteral("-")), dialog));
    // The category is the one optional column this dialog looks at; the list's other chosen
    // columns do not appear here.
    const bool withCategory = list.isColumnChosen(PackingList::categoryColumn);
    const QList<PublishingBook> &books = store()->books();
    QList<DetailLine> lines;
    for (int i = 0; i < list.items.size(); ++i) {
        const PackingListItem &item = list.items.at(i);
        // A negative result means that no book matched, and it must be tested before books.at,
        // which needs a valid index. The category thus comes from the store's present books, while
        // the name shown is the line's own.
        const int at = DocumentLists::matchedBook(books, item.bookId, item.bookName);
        const QString category = at < 0 ? QString() : books.at(at).categoryName.value_or(QString());
        lines.append({i + 1, item, category.isEmpty() ? QStringLiteral("-") : category});
    }
    QList<RecordColumn<DetailLine>> columns{
        {.title = QStringLiteral("م"), .display = [](const DetailLine &l) { return QString::number(l.position); }},
        {.title = QStringLiteral("اسم الكتاب"), .display = [](const DetailLine &l) { return l.item.bookName; }},
    };
    if (withCategory)
        columns.append({.title = QStringLiteral("التصنيف"), .display = [](const DetailLine &l) { return l.category; }});
    columns.append({.title = QStringLiteral("العدد"),
                    .display = [](const DetailLine &l) { return QString::number(l.item.quantity); }});
    columns.append(
        {.title = QStringLiteral("رقم الطرد"), .display = [](const DetailLine &l) { return l.item.parcelNumber; }});
    // The dialog is the parent because a view does not own the model set on it; this way the model
    // goes with the dialog.
    auto *model = new RecordTableModel<DetailLine>(columns, dialog);
    model->setRecords(lines);
    auto *table = new QTableView(dialog);
    table->setObjectName(QStringLiteral("PackingDetailsTable"));
    table->setModel(model);
    table->verticalHeader()->hide();
    // The book's name takes the room the short columns leave.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must come after the call for all sections, which would undo it. Section 1 is the book's name
    // with or without the category, because the category is added behind it.
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setMinimumSize(520, 240);
    dialog->contentLayout()->addWidget(table);
    QPushButton *close = dialog->addAction(QStringLiteral("إغلاق"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    QPushButton *print = dialog->addAction(QStringLiteral("طباعة"), QStringLiteral("primary"));
    print->setObjectName(QStringLiteral("DetailsPrintButton"));
    // Capturing list copies the record, since the reference may be stale by the time the button is
    // pressed.
    connect(print, &QPushButton::clicked, this, [this, dialog, list] {
        dialog->accept();
        // The record is looked up by value, so if a reload has removed or changed it the result is
        // -1 and nothing is printed. The model row is then mapped to the table's row: a list at
        // model row 4 that the table shows first is triggered as row 0.
        const int row = int(m_model.records().indexOf(list));
        if (row >= 0) triggerRowAction(proxy()->mapFromSource(m_model.index(row, 0)).row(), Print);
    });
    dialog->open();
}

QCoro::Task<void> PackingListPage::confirmDelete(int row)
{
    const PackingList p = m_model.record(row);
    // The pointer is guarded because the removal may run after a wait, when the store could be
    // gone; it then does nothing. The id is copied too, so the removal aims at the list that was
    // asked about even if the rows have moved.
    QPointer<PublishingProvider> store(this->store());
    const QString id = p.id;
    Removal remove = [store, id]() -> QCoro::Task<void> {
        if (store) co_await store->deletePackingList(id);
    };
    co_await deleteRow(row,
                       QStringLiteral("هل أنت متأكد من حذف الكشف رقم #") + QString::number(p.number)
                           + QStringLiteral("؟"),
                       std::move(remove), QString(), QStringLiteral("حذف كشف تعبئة"), QStringLiteral("إلغاء"));
}
