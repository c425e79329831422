/*
 * Lets the user compose a purchase invoice and sends it to the store. Typed fields become an Entry
 * in typedEntry, handleAddItem commits it to m_draft, and importFile adds the rows of a
 * spreadsheet there. The draft holds the lines and the discount texts; refresh copies its lines
 * and totals to the widgets, so it has to follow a change of the draft. The supplier and the date
 * stay in their controls until brokenRule and send read them. Steps that wait for a dialog, a file
 * or the store are coroutines, so the editor can be closed before they go on.
 */
#include "screens/purchases/purchase_invoice_editor.h"
#include "utils/record_id.h"
#include "widgets/kit/action_runner.h"

#include "domain/money.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "services/error_text.h"
#include "tables/record_table_model.h"
#include "widgets/alert_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/book_matches_model.h"
#include "widgets/kit/editor_controls.h"
#include "widgets/kit/line_table_view.h"
#include "widgets/kit/names_dialog.h"
#include "widgets/kit/totals_panel.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using PurchaseDocuments::Entry;

namespace {
using EditorControls::labelled;

// The object name gives the field a fixed handle for findChild and style sheet selectors; the
// parent owns the field.
QLineEdit *lineEdit(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

} // namespace

// The books and suppliers offered are those given in Setup at opening; addCategory reads the
// category list again. The template writer is only passed on to build, while m_readRows is kept
// for importFile. build comes before refresh, which touches the widgets that build creates.
PurchaseInvoiceEditor::PurchaseInvoiceEditor(QWidget *context, PublishingProvider *store, Setup setup)
    : DocumentEditor(context, store, {.failurePrefix = QStringLiteral("خطأ أثناء الحفظ: ")}), m_number(setup.number),
      m_openedAt(setup.openedAt), m_books(setup.books), m_suppliers(setup.suppliers), m_categories(setup.categories),
      m_beep(setup.beep), m_readRows(setup.readRows)
{
    setObjectName(QStringLiteral("PurchaseInvoiceEditor"));
    setHeading(QStringLiteral("فاتورة مشتريات رقم #%1").arg(m_number));
    titleLabel()->setAlignment(Qt::AlignCenter);
    build(setup.writeTemplate);
    refresh();
    // Its content scrolls; shown, it is kept within the screen.
    resize(850, 780);
    // Only added lines count here: with text typed in the fields but no line in the draft, the
    // answer is false.
    askBeforeDiscard([this] { return !m_draft.lines().isEmpty(); });
}

PurchaseInvoiceEditor::~PurchaseInvoiceEditor() = default;

// The order matters. buildQuantityRow connects m_entry, m_name and m_author, so both entry boxes
// must exist by then, and orderTabs comes after footButtons because its chain ends with the cancel
// and save buttons.
void PurchaseInvoiceEditor::build(TemplateWriter writeTemplate)
{
    QVBoxLayout *form = scrollingForm();
    const SheetButtons sheet = buildHeadRow(form, std::move(writeTemplate));
    buildOptionsRow(form);
    buildCatalogueEntry(form);
    buildNewBookEntry(form);
    buildQuantityRow(form);
    LineTableView *table = buildLinesAndTotals(form);
    form->addStretch(1);
    QPushButton *cancel = footButtons(QStringLiteral("إلغاء"), QStringLiteral("حفظ الفاتورة"));
    orderTabs(sheet, table, cancel);
    m_entry->barcode()->setFocus();
}

// The two spreadsheet buttons are returned to build, which hands them to orderTabs for the tab
// chain.
PurchaseInvoiceEditor::SheetButtons PurchaseInvoiceEditor::buildHeadRow(QVBoxLayout *form, TemplateWriter writeTemplate)
{
    QWidget *page = form->parentWidget();
    // Date, supplier, spreadsheet buttons.
    auto *top = new QHBoxLayout;
    m_date = EditorControls::dayBox(m_openedAt.date(), page);
    // Connected after dayBox has set the opening day, so only a later change raises the flag, and
    // send then writes 00:00 instead of the opening time. Going back to the opening day by hand
    // still counts as picked.
    connect(m_date, &QDateEdit::dateChanged, this, [this] { m_datePicked = true; });
    top->addWidget(labelled(QStringLiteral("تاريخ الفاتورة"), m_date, page));
    m_supplier = new QComboBox(page);
    m_supplier->setObjectName(QStringLiteral("SupplierBox"));
    m_supplier->setPlaceholderText(QStringLiteral("اسم المورد (إجباري)"));
    // Row n of the box is m_suppliers.at(n). brokenRule and send rely on this, so the box must not
    // be sorted or given a leading entry.
    for (const PublishingClient &s : m_suppliers)
        m_supplier->addItem(s.companyName, s.id);
    // Qt makes the first item added to an empty combo box current. Without this line the first
    // supplier would be chosen unasked, brokenRule would have nothing to object to, and the
    // placeholder would not show.
    m_supplier->setCurrentIndex(-1);
    top->addWidget(labelled(QStringLiteral("اسم المورد (إجباري)"), m_supplier, page), 2);
    SheetButtons sheet = sheetButtons(page, SheetButtonsLook::Coloured, std::move(writeTemplate));
    top->addWidget(sheet.download, 0, Qt::AlignBottom);
    top->addWidget(sheet.upload, 0, Qt::AlignBottom);
    form->addLayout(top);
    return sheet;
}

void PurchaseInvoiceEditor::buildOptionsRow(QVBoxLayout *form)
{
    QWidget *page = form->parentWidget();
    // Entry mode and payment.
    auto *options = new QHBoxLayout;
    m_catalogueMode = new QRadioButton(QStringLiteral("كتاب موجود بالمخزن"), page);
    m_catalogueMode->setObjectName(QStringLiteral("CatalogueModeButton"));
    m_newMode = new QRadioButton(QStringLiteral("كتاب جديد غير مسجل"), page);
    m_newMode->setObjectName(QStringLiteral("NewBookModeButton"));
    m_catalogueMode->setChecked(true);
    // The clicked signal comes from the user's press and not from setChecked, so the setChecked
    // calls in refresh do not start setNewBookMode again.
    connect(m_catalogueMode, &QRadioButton::clicked, this, [this] { setNewBookMode(false); });
    connect(m_newMode, &QRadioButton::clicked, this, [this] { setNewBookMode(true); });
    options->addWidget(m_catalogueMode);
    options->addWidget(m_newMode);
    options->addStretch(1);
    options->addWidget(new QLabel(QStringLiteral("طريقة الدفع: "), page));
    m_payment = EditorControls::paymentButtons(page, [this](bool cash) { setCash(cash); });
    options->addWidget(m_payment.cash);
    options->addWidget(m_payment.credit);
    form->addLayout(options);

    // The source box comes back through m_source, for the tab chain and for send; refresh hides
    // the whole row when the payment is not cash.
    m_sourceRow = EditorControls::paymentSourceRow(page, &m_source);
    form->addWidget(m_sourceRow);
}

void PurchaseInvoiceEditor::buildCatalogueEntry(QVBoxLayout *form)
{
    QWidget *page = form->parentWidget();
    // Catalogue-book entry.
    m_catalogueBox = new QFrame(page);
    m_catalogueBox->setObjectName(QStringLiteral("CatalogueEntry"));
    m_catalogueBox->setStyleSheet(
        QStringLiteral("#CatalogueEntry{background:%1;border-radius:8px;}").arg(Palette::css(Palette::primaryTint)));
    auto *catalogue = new QVBoxLayout(m_catalogueBox);
    // m_entry also holds the quantity and price fields. buildQuantityRow lays them out outside
    // this box, because refresh hides the box in new-book mode while the amounts are still needed.
    m_entry = new BookEntry(this, m_catalogueBox, m_books, m_categories,
                            {.barcodeLabel = QStringLiteral("إضافة بالباركود / ISBN"),
                             .categoryObjectName = QStringLiteral("CategoryFilterBox"),
                             .matchesMode = BookMatchesModel::Mode::ChoiceWithAuthor,
                             .matchesWidth = 30,
                             .beep = m_beep});
    connect(m_entry->category(), &QComboBox::activated, this, &PurchaseInvoiceEditor::onCategoryFilterChosen);
    // The textEdited signal is sent for typing only, so the search()->clear() calls elsewhere do
    // not run onSearchEdited in the middle of their own reset.
    connect(m_entry->search(), &QLineEdit::textEdited, this, &PurchaseInvoiceEditor::onSearchEdited);
    catalogue->addLayout(m_entry->findRow());
    catalogue->addWidget(labelled(QStringLiteral("قائمة الكتب المطابقة للبحث"), m_entry->matches(), m_catalogueBox));
    form->addWidget(m_catalogueBox);
}

void PurchaseInvoiceEditor::buildNewBookEntry(QVBoxLayout *form)
{
    QWidget *page = form->parentWidget();
    // New-book entry.
    m_newBox = new QFrame(page);
    m_newBox->setObjectName(QStringLiteral("NewBookEntry"));
    m_newBox->setStyleSheet(
        QStringLiteral("#NewBookEntry{background:%1;border-radius:8px;}").arg(Palette::css(Palette::successLight)));
    auto *fresh = new QVBoxLayout(m_newBox);
    auto *freshHeading = new QLabel(QStringLiteral("بيانات الكتاب الجديد"), m_newBox);
    freshHeading->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(Palette::css(Palette::success)));
    fresh->addWidget(freshHeading);
    auto *row1 = new QHBoxLayout;
    m_name = lineEdit(QStringLiteral("NewBookNameField"), m_newBox);
    m_author = lineEdit(QStringLiteral("NewBookAuthorField"), m_newBox);
    row1->addWidget(labelled(QStringLiteral("اسم الكتاب *"), m_name, m_newBox));
    row1->addWidget(labelled(QStringLiteral("اسم المؤلف *"), m_author, m_newBox));
    fresh->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    m_newCategory = new QComboBox(m_newBox);
    m_newCategory->setObjectName(QStringLiteral("NewBookCategoryBox"));
    fillNewCategoryBox();
    row2->addWidget(labelled(QStringLiteral("التصنيف (اختياري)"), m_newCategory, m_newBox), 2);
    m_addCategory = new QPushButton(Theme::icon(QStringLiteral("plus"), Theme::primary), QString(), m_newBox);
    m_addCategory->setObjectName(QStringLiteral("AddCategoryButton"));
    m_addCategory->setToolTip(QStringLiteral("إضافة تصنيف جديد"));
    // Push buttons in a dialog are auto-default in Qt, so without this Enter in a text field could
    // open the category question.
    m_addCategory->setAutoDefault(false);
    connect(m_addCategory, &QPushButton::clicked, this, [this] { askNewCategory(); });
    row2->addWidget(m_addCategory, 0, Qt::AlignBottom);
    m_isbn = lineEdit(QStringLiteral("NewBookIsbnField"), m_newBox);
    row2->addWidget(labelled(QStringLiteral("ISBN (اختياري)"), m_isbn, m_newBox), 2);
    fresh->addLayout(row2);
    auto *row3 = new QHBoxLayout;
    m_year = lineEdit(QStringLiteral("NewBookYearField"), m_newBox);
    m_selling = lineEdit(QStringLiteral("NewBookSellingPriceField"), m_newBox);
    m_selling->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_deposit = lineEdit(QStringLiteral("NewBookDepositField"), m_newBox);
    row3->addWidget(labelled(QStringLiteral("سنة النشر (اختياري)"), m_year, m_newBox));
    row3->addWidget(labelled(QStringLiteral("سعر البيع (اختياري)"), m_selling, m_newBox));
    row3->addWidget(labelled(QStringLiteral("رقم الإيداع (اختياري)"), m_deposit, m_newBox));
    fresh->addLayout(row3);
    m_publisher = lineEdit(QStringLiteral("NewBookPublisherField"), m_newBox);
    fresh->addWidget(labelled(QStringLiteral("الناشر (اختياري)"), m_publisher, m_newBox));
    form->addWidget(m_newBox);
}

void PurchaseInvoiceEditor::buildQuantityRow(QVBoxLayout *form)
{
    QWidget *page = form->parentWidget();
    // Quantity and price, shared by both modes.
    auto *addRow = new QHBoxLayout;
    // Enter in either field adds the line just as the button does. The returned task is dropped,
    // but a QCoro coroutine runs on without it, so a merge question can wait without blocking the
    // interface.
    for (QLineEdit *field : {m_entry->quantity(), m_entry->price()})
        connect(field, &QLineEdit::returnPressed, this, [this] { handleAddItem(); });
    addRow->addWidget(labelled(QStringLiteral("الكمية *"), m_entry->quantity(), page), 1);
    addRow->addWidget(labelled(QStringLiteral("سعر الشراء *"), m_entry->price(), page), 1);
    m_add = EditorControls::addLineButton(QStringLiteral("إضافة للفاتورة"), page);
    connect(m_add, &QPushButton::clicked, this, [this] { handleAddItem(); });
    // A refusal of the line goes once what is typed would be taken.
    for (QLineEdit *field : {m_entry->quantity(), m_entry->price(), m_name, m_author})
        connect(field, &QLineEdit::textChanged, this, &PurchaseInvoiceEditor::withdrawRefusalIfPutRight);
    // Choosing or dropping a book can change the verdict on the entry with no text being typed, so
    // the selection is watched as well as the fields.
    connect(m_entry, &BookEntry::selectionChanged, this, &PurchaseInvoiceEditor::withdrawRefusalIfPutRight);
    addRow->addWidget(m_add, 0, Qt::AlignBottom);
    form->addLayout(addRow);
}

LineTableView *PurchaseInvoiceEditor::buildLinesAndTotals(QVBoxLayout *form)
{
    QWidget *page = form->parentWidget();
    // Lines, discounts, totals.
    m_linesBox = new QWidget(page);
    auto *linesLayout = new QVBoxLayout(m_linesBox);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(QStringLiteral("قائمة الكتب"), m_linesBox);
    heading->setObjectName(QStringLiteral("SectionHeading"));
    linesLayout->addWidget(heading);
    // A line with no book id, or with an empty one, counts as a new book. Colour, icon and tooltip
    // all share this test, so they cannot disagree about a line.
    const auto isNew = [](const PublishingPurchaseItem &l) { return !l.bookId || l.bookId->isEmpty(); };
    m_lines = new RecordTableModel<PublishingPurchaseItem>(
        {
            {.title = QStringLiteral("الكتاب"),
             .display = [](const PublishingPurchaseItem &l) { return l.bookName; },
             .alignment = Qt::AlignLeading | Qt::AlignVCenter,
             .color =
                 [isNew](const PublishingPurchaseItem &l) {
                     return std::optional<Rgb>(isNew(l) ? CellColour::green : CellColour::indigo);
                 },
             .icon =
                 [isNew](const PublishingPurchaseItem &l) {
                     return isNew(l) ? QStringLiteral("book-open") : QStringLiteral("book");
                 },
             .toolTip =
                 [isNew](const PublishingPurchaseItem &l) {
                     return isNew(l) ? QStringLiteral("كتاب جديد") : QStringLiteral("كتاب من المخزن");
                 }},
            {.title = QStringLiteral("العدد × السعر"),
             .display =
                 [](const PublishingPurchaseItem &l) {
                     // The quantity is filled in first, then price and author together in one
                     // pass, so a "%3" inside the price text or a "%2" inside an author's name is
                     // not taken for a place marker.
                     return QStringLiteral("العدد: %1 × %2 ج.م  |  %3")
                         .arg(l.quantity)
                         .arg(Money::fixed(l.price, 0), l.authorName);
                 }},
            {.title = QStringLiteral("التكلفة"),
             .display = [this](const PublishingPurchaseItem &l) { return m_draft.costHint(l); }},
            {.title = QStringLiteral("الإجمالي"),
             .display =
                 [](const PublishingPurchaseItem &l) { return Money::fixed(l.total, 0) + QStringLiteral(" ج.م"); },
             .color = [](const PublishingPurchaseItem &) { return std::optional<Rgb>(CellColour::indigo); }},
            {.title = QString()},
        },
        this);
    LineTableView *table = lineTable(m_lines, 4, 220, m_linesBox);
    linesLayout->addWidget(table);
    form->addWidget(m_linesBox);

    auto *discounts = new QHBoxLayout;
    m_cash = lineEdit(QStringLiteral("CashDiscountField"), page);
    m_cash->setText(m_draft.cashDiscountText);
    m_percent = lineEdit(QStringLiteral("PercentDiscountField"), page);
    m_percent->setText(m_draft.percentDiscountText);
    for (QLineEdit *field : {m_cash, m_percent})
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The text is stored as typed, and refresh redraws the totals without writing to the field, so
    // the cursor stays where it is while a number is half typed. The percent field works the same
    // way.
    connect(m_cash, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_draft.cashDiscountText = t;
        refresh();
    });
    connect(m_percent, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_draft.percentDiscountText = t;
        refresh();
    });
    discounts->addWidget(labelled(QStringLiteral("خصم نقدي"), m_cash, page));
    discounts->addWidget(labelled(QStringLiteral("خصم %"), m_percent, page));
    form->addLayout(discounts);
    form->addWidget(totals(page));
    return table;
}

// The fields of both entry modes stand in one chain, since Qt passes over hidden widgets when
// tabbing. A control added to the form needs its place here too.
void PurchaseInvoiceEditor::orderTabs(const SheetButtons &sheet, QWidget *table, QWidget *cancel)
{
    // Top to bottom.
    QWidget *order[] = {m_date,
                        m_supplier,
                        sheet.download,
                        sheet.upload,
                        m_catalogueMode,
                        m_newMode,
                        m_payment.cash,
                        m_payment.credit,
                        m_source,
                        m_entry->barcode(),
                        m_entry->category(),
                        m_entry->search(),
                        m_entry->matches(),
                        m_name,
                        m_author,
                        m_newCategory,
                        m_addCategory,
                        m_isbn,
                        m_year,
                        m_selling,
                        m_deposit,
                        m_publisher,
                        m_entry->quantity(),
                        m_entry->price(),
                        m_add,
                        table,
                        m_cash,
                        m_percent,
                        cancel,
                        saveButton()};
    // Neighbours are linked pair by pair from the front: a, b, c gives a to b, then b to c. Qt
    // needs the pairs in this order, as a later call can undo an earlier link.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Row 0 means no category, so category n sits at row n + 1: typedEntry takes the one away and
// addCategory adds it. Refilling drops the earlier choice and leaves row 0 current until the
// caller picks another.
void PurchaseInvoiceEditor::fillNewCategoryBox()
{
    m_newCategory->clear();
    m_newCategory->addItem(QStringLiteral("بدون تصنيف"));
    for (const BookCategory &c : m_categories)
        m_newCategory->addItem(c.name, c.id);
}

// Works one way: widgets are set from m_newBookMode, m_cashPayment and m_draft, and nothing is
// read back. Whoever changes one of these calls it afterwards. With no lines the table's box is
// hidden, and showTotals is told the same through its second argument.
void PurchaseInvoiceEditor::refresh()
{
    m_catalogueBox->setVisible(!m_newBookMode);
    m_newBox->setVisible(m_newBookMode);
    m_catalogueMode->setChecked(!m_newBookMode);
    m_newMode->setChecked(m_newBookMode);
    m_sourceRow->setVisible(m_cashPayment);
    m_payment.show(m_cashPayment);
    m_lines->setRecords(m_draft.lines());
    const bool any = !m_draft.lines().isEmpty();
    m_linesBox->setVisible(any);
    showTotals(m_draft.summaryRows(), any);
}

// The row counts the lines as m_draft holds them, which is the order refresh hands to the table's
// model.
void PurchaseInvoiceEditor::removeLine(int row)
{
    m_draft.removeLine(row);
    refresh();
}

// The chosen catalogue book is dropped in both directions, so it cannot linger behind the other
// mode. Going back to catalogue mode also empties the search and offers every book. The focus
// moves last, once refresh has made the box that holds the target field visible.
void PurchaseInvoiceEditor::setNewBookMode(bool on)
{
    m_newBookMode = on;
    m_entry->select(std::nullopt);
    if (!on) {
        m_entry->search()->clear();
        m_entry->offer(m_books.filter(QString(), std::nullopt));
        m_entry->matches()->setCurrentIndex(-1);
    }
    refresh();
    // The verdict on the same amounts can differ between the modes, so a refusal still on screen
    // is judged again.
    withdrawRefusalIfPutRight();
    (on ? static_cast<QWidget *>(m_name) : m_entry->barcode())->setFocus();
}

void PurchaseInvoiceEditor::setCash(bool cash)
{
    m_cashPayment = cash;
    refresh();
}

// Keeps the selected book in step with the text: the first match is selected at once, and no match
// clears the selection, so an earlier book is not left chosen under a new search. If the matches
// are 7 and 12, both are offered and 7 is selected.
void PurchaseInvoiceEditor::onSearchEdited(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        // An empty search offers every book, whatever the category filter.
        m_entry->offer(m_books.filter(QString(), std::nullopt));
        m_entry->select(std::nullopt);
        return;
    }
    // Typed text, unlike an empty search, is narrowed by the chosen category as well.
    const QList<int> found = m_books.filter(BookSearch::categoryQuery(text), m_entry->chosenCategory());
    m_entry->offer(found);
    if (found.isEmpty())
        m_entry->select(std::nullopt);
    else
        m_entry->select(found.first());
}

void PurchaseInvoiceEditor::onCategoryFilterChosen()
{
    m_entry->select(std::nullopt);
    m_entry->search()->clear();
    m_entry->offer(m_books.filter(QString(), m_entry->chosenCategory()));
    // Done after offer, because filling a combo box can make its first row current, and the list
    // would then show a book while m_entry has none selected.
    m_entry->matches()->setCurrentIndex(-1);
}

// Clears only the current mode's fields. The category of a new book is not among them, so it stays
// chosen for the next one. Quantity and price are left to resetAmounts, which handleAddItem calls
// after both an append and a merge.
void PurchaseInvoiceEditor::resetEntry()
{
    if (m_newBookMode) {
        for (QLineEdit *field : {m_name, m_author, m_isbn, m_year, m_selling, m_deposit, m_publisher})
            field->clear();
    } else {
        m_entry->select(std::nullopt);
        m_entry->search()->clear();
        m_entry->offer(m_books.filter(QString(), std::nullopt));
        m_entry->matches()->setCurrentIndex(-1);
    }
}

// Reads the fields into a proposed Entry without changing the draft, so it can run on each
// keystroke. handleAddItem and withdrawRefusalIfPutRight both judge by it, which keeps the message
// on screen in line with what adding would do.
Entry PurchaseInvoiceEditor::typedEntry() const
{
    if (m_newBookMode) {
        // Row 0, no category, gives -1 and leaves the category unset; row 3 gives 2, the third
        // entry of m_categories.
        const int categoryIndex = m_newCategory->currentIndex() - 1;
        PurchaseDocuments::NewBook book{.name = m_name->text(),
                                        .author = m_author->text(),
                                        .isbn = m_isbn->text(),
                                        .publicationYear = m_year->text(),
                                        .sellingPrice = m_selling->text(),
                                        .depositNumber = m_deposit->text(),
                                        .publisher = m_publisher->text(),
                                        .category = std::nullopt};
        if (categoryIndex >= 0 && categoryIndex < m_categories.size()) book.category = m_categories.at(categoryIndex);
        return m_draft.prepareNewBookEntry(book, m_entry->quantity()->text(), m_entry->price()->text(), newRecordId);
    }
    return m_draft.prepareCatalogueEntry(m_entry->selected(), m_entry->quantity()->text(), m_entry->price()->text(),
                                         newRecordId);
}

// Only takes a message away; showing one is left to handleAddItem. An entry that would need the
// merge question also counts as put right, since Refused is the one outcome that keeps the
// message.
void PurchaseInvoiceEditor::withdrawRefusalIfPutRight()
{
    if (typedEntry().outcome != Entry::Outcome::Refused) SnackBar::withdrawRefusal(this);
}

// The entry is read once and held while the question is open, so what gets committed is what was
// asked about, even if the fields change meanwhile. A refusal returns early and leaves the typed
// text in place for correction.
QCoro::Task<void> PurchaseInvoiceEditor::handleAddItem()
{
    QPointer<PurchaseInvoiceEditor> self(this);
    const Entry entry = typedEntry();
    switch (entry.outcome) {
    case Entry::Outcome::Refused: SnackBar::refusal(this, entry.message); co_return;
    case Entry::Outcome::ConfirmMerge: {
        auto asking =
            ConfirmDialog::ask(this, QStringLiteral("الكتاب موجود بالفعل"), entry.message,
                               QStringLiteral("نعم، أضف العدد"), QStringLiteral("إلغاء"), ConfirmDialog::Tone::Caution);
        const bool yes = co_await asking;
        if (!self || !yes) co_return;
        // The lines may have changed while the question was open.
        if (entry.lineIndex >= m_draft.lines().size() || m_draft.lines().at(entry.lineIndex).id != entry.line.id)
            co_return;
        m_draft.commit(entry);
        break;
    }
    case Entry::Outcome::Append:
        m_draft.commit(entry);
        resetEntry();
        break;
    }
    // Reached only after a commit. A refused or declined entry has returned by now, so its amounts
    // stay in the fields.
    SnackBar::withdrawRefusal(this);
    m_entry->resetAmounts();
    refresh();
    m_entry->barcode()->setFocus();
}

QCoro::Task<void> PurchaseInvoiceEditor::askNewCategory()
{
    QPointer<PurchaseInvoiceEditor> self(this);
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("NewCategoryDialog"));
    dialog->setHeading(QStringLiteral("تصنيف جديد"));
    auto *field = lineEdit(QStringLiteral("CategoryNameField"), dialog);
    dialog->contentLayout()->addWidget(labelled(QStringLiteral("اسم التصنيف"), field, dialog));
    QPushButton *cancel = dialog->addAction(QStringLiteral("إلغاء"));
    QPushButton *ok = dialog->addAction(QStringLiteral("إضافة"), QStringLiteral("primary"));
    // Makes Enter in the name field confirm the dialog.
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    field->setFocus();
    QPointer<QLineEdit> guard(field);
    const int result = co_await AppDialog::openAndWait(dialog);
    const QString name = guard ? guard->text().trimmed() : QString();
    if (dialog) dialog->deleteLater();
    // Cancelling, or a name of blanks only, which trimming turns into an empty one, ends here and
    // sends nothing to the store.
    if (!self || result != QDialog::Accepted || name.isEmpty()) co_return;
    co_await addCategory(name);
}

// The name is taken by value, so the coroutine keeps its own copy while it waits for the store.
QCoro::Task<void> PurchaseInvoiceEditor::addCategory(QString name)
{
    QPointer<PurchaseInvoiceEditor> self(this);
    QPointer<PublishingProvider> store(this->store());
    if (!store) co_return;
    // On a failure the category list and the chosen category stay as they were.
    ActionRunner::Options options{.failurePrefix = QStringLiteral("تعذر إضافة التصنيف: ")};
    ActionRunner::Work work = [store, name]() -> QCoro::Task<std::optional<QString>> {
        co_await store->addCategory(name);
        co_return std::nullopt;
    };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome != ActionRunner::Outcome::Done || !store) co_return;
    // The list is read again so that the new category comes with the id the store holds for it;
    // the box is refilled straight after, because its rows must match m_categories.
    m_categories = store->categories();
    fillNewCategoryBox();
    // The last category is the fallback if no name matches. With A, B, C and the name B, chosen
    // becomes 1 and row 2 is made current, as row 0 means no category. An empty list gives -1, and
    // so row 0.
    int chosen = int(m_categories.size()) - 1;
    for (int i = 0; i < m_categories.size(); ++i)
        if (m_categories.at(i).name == name) {
            chosen = i;
            break;
        }
    m_newCategory->setCurrentIndex(chosen + 1);
}

// The supplier is checked before the draft's own rules, so an invoice with neither supplier nor
// lines is told about the supplier first. The range check also covers the index that send passes
// to m_suppliers.at().
std::optional<QString> PurchaseInvoiceEditor::brokenRule() const
{
    const int supplierIndex = m_supplier->currentIndex();
    if (supplierIndex < 0 || supplierIndex >= m_suppliers.size())
        return QStringLiteral("يجب اختيار المورد لإتمام الفاتورة، سواء كانت نقدية أو آجلة.");
    return m_draft.firstBrokenRule();
}

// Needs a chosen supplier, as brokenRule demands, because at() does not accept -1. The invoice is
// complete before the wait begins, so later changes in the controls do not reach it. False means
// the store was gone; an exception from the store leaves through co_await instead.
QCoro::Task<bool> PurchaseInvoiceEditor::send(QPointer<PublishingProvider> store)
{
    const PublishingClient &supplier = m_suppliers.at(m_supplier->currentIndex());
    // An editor opened at 14:35:20 with its date untouched sends 14:35, as the seconds are
    // dropped; once a date has been picked it sends 00:00.
    const QTime time = m_datePicked ? QTime(0, 0) : m_openedAt.time();
    const QString date =
        QDateTime(m_date->date(), QTime(time.hour(), time.minute())).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const PublishingPurchaseInvoice invoice =
        m_draft.build({pending().id(), m_number, date, supplier.id, supplier.companyName},
                      {m_cashPayment, m_source->currentData().toString()});
    if (!store) co_return false;
    auto adding = store->addPurchaseInvoice(invoice);
    co_await adding;
    co_return true;
}

// Takes a file in whole or not at all: the rows are read, turned into items and checked, and the
// draft is touched only when there is neither a duplicate nor a bad row.
QCoro::Task<void> PurchaseInvoiceEditor::importFile(QString path)
{
    QPointer<PurchaseInvoiceEditor> self(this);
    QPointer<PublishingProvider> store(this->store());
    if (!store) co_return;
    // Only the file is read off the interface thread; the rows are matched against the
    // store's lists here.
    QList<ImportRows::Row> rows;
    // Rows are written by reference into this coroutine's frame, which lives on while the reading
    // is awaited. The reader and the path are captured as copies, so the other thread does not
    // touch the editor's members.
    std::function<void()> read = [&rows, readRows = m_readRows, path] {
        if (!readRows) throw AppException(QStringLiteral("قارئ ملفات الإكسيل غير متاح"));
        rows = readRows(path);
    };
    auto reading = readWorkbook(read, QStringLiteral("خطأ: "));
    const bool readFine = co_await reading;
    if (!readFine || !self || !store) co_return;
    // Matching uses the store's lists as they are now, not the ones given at opening, so a book or
    // category that has reached the store since then can be found.
    const QList<PublishingPurchaseItem> items =
        PurchaseDocuments::itemsFromRows(rows, store->books(), store->categories(), newRecordId);
    const std::optional<QString> badRow = PurchaseDocuments::firstBadRow(rows, items);
    const QStringList duplicates = PurchaseDocuments::duplicateNames(items, m_draft.lines());
    // Duplicates are reported before a bad row: a file with both shows the names dialog alone, and
    // the bad row comes up at the next try. The items are compared with the draft's lines too, so
    // importing the same file again is stopped here.
    if (!duplicates.isEmpty()) {
        NamesDialog::show(this, NamesDialog::duplicateBooks(), duplicates);
        co_return;
    }
    if (badRow) {
        SnackBar::error(this, QStringLiteral("خطأ: ") + *badRow);
        co_return;
    }
    m_draft.appendLines(items);
    refresh();
    SnackBar::success(this, QStringLiteral("تم استيراد الأصناف بنجاح"));
}
