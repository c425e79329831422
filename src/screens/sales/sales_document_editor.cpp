/*
 * Holds the form shared by sales invoices and quotations: client, currency, book entry, lines,
 * discounts, totals and the spreadsheet import. Typed values go into m_state, and refresh() then
 * derives the visible parts, the table and the totals from it, so a handler changes the state
 * first and calls refresh() after. A derived class fills the state and calls build() in its own
 * constructor, and supplies the rules that differ, such as payment, the client rule and how
 * imported lines are added. The waiting operations hold guarded pointers, since the dialog can
 * close before they resume.
 */
#include "screens/sales/sales_document_editor.h"
#include "services/error_text.h"
#include "utils/record_id.h"
#include "widgets/kit/action_runner.h"

#include "domain/clock.h"
#include "domain/money.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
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

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using EditorControls::labelled;

// Maps each book id to its cost as it was when the editor opened, which is what the below-cost
// marks compare with. If an id appears twice, the later book's cost stands.
QHash<QString, double> costsOf(const QList<PublishingBook> &books)
{
    QHash<QString, double> costs;
    costs.reserve(books.size());
    for (const PublishingBook &book : books)
        costs.insert(book.id, book.cost);
    return costs;
}
} // namespace

// Only copies its inputs and creates no form widgets; refresh() must not run before the derived
// constructor has called build(). The base class is initialised before the members, so
// failurePrefix is read from texts before texts is moved into m_texts.
SalesDocumentEditor::SalesDocumentEditor(QWidget *context, PublishingProvider *store, Kind kind, const Setup &setup,
                                         Texts texts)
    : DocumentEditor(context, store, {.failurePrefix = texts.failurePrefix}), m_kind(kind), m_texts(std::move(texts)),
      m_state(kind == Kind::SalesInvoice ? DocumentEditorState::Kind::SalesInvoice
                                         : DocumentEditorState::Kind::Quotation,
              costsOf(setup.books)),
      m_books(setup.books), m_categories(setup.categories), m_clients(setup.clients), m_edit(setup.editQuotation),
      m_number(setup.number), m_readRows(setup.readRows)
{
    setObjectName(m_texts.objectName);
}

// To be called once, from the derived constructor, after m_state holds the stored values. The form
// has to exist before refresh(), which uses its widgets without testing for null.
void SalesDocumentEditor::build(const Setup &setup)
{
    setHeading(m_texts.heading.arg(m_number));
    titleLabel()->setAlignment(Qt::AlignCenter);
    buildForm(setup);
    refresh();
    resize(840, 760);
    // Only adding, removing or importing lines sets m_linesChanged. A changed date, client or
    // discount alone does not make the dialog ask before it closes.
    askBeforeDiscard([this] { return m_linesChanged; });
}

SalesDocumentEditor::~SalesDocumentEditor() = default;

// The calls run from top to bottom of the form, as each adds its part to the same layout. The tab
// order comes after them because it needs the widgets they create.
void SalesDocumentEditor::buildForm(const Setup &setup)
{
    QVBoxLayout *form = scrollingForm();
    const SheetButtons sheet = buildHeadRow(form, setup);
    buildOptionsRow(form);
    buildBuyerAndSource(form);
    buildCurrencyFrame(form);
    buildItemEntry(form, setup);
    LineTableView *table = buildLinesBox(form);
    form->addStretch(1);
    QPushButton *cancel = footButtons(m_texts.cancelText, m_texts.saveText);
    orderTabs(sheet, table, cancel);
    m_entry->barcode()->setFocus();
}

SalesDocumentEditor::SheetButtons SalesDocumentEditor::buildHeadRow(QVBoxLayout *form, const Setup &setup)
{
    QWidget *page = form->parentWidget();
    // Date, client, spreadsheet buttons.
    auto *top = new QHBoxLayout;
    // A new document starts on the day the editor was opened. An edited one takes the first ten
    // characters of its stored date, so "2024-03-05T14:20:00" opens on 5 March, and keeps the
    // opening day if they are not a valid date.
    QDate start = setup.openedAt.date();
    if (m_edit) {
        QDate stored = QDate::fromString(m_edit->date.left(10), Qt::ISODate);
        if (stored.isValid()) start = stored;
    }
    m_date = EditorControls::dayBox(start, page);
    top->addWidget(labelled(m_texts.dateLabel, m_date, page));

    m_client = new QComboBox(page);
    m_client->setObjectName(QStringLiteral("ClientBox"));
    m_client->setPlaceholderText(m_texts.clientLabel);
    // Sized by a count of letters, not by its longest name: measuring thousands of names (and
    // again on every restyle) held the editor's opening. The row gives it room beyond that.
    m_client->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_client->setMinimumContentsLength(24);
    // Nor its list, one line per client: the first row's size stands for all.
    if (auto *list = qobject_cast<QListView *>(m_client->view())) list->setUniformItemSizes(true);
    top->addWidget(labelled(m_texts.clientLabel, m_client, page), 2);
    // Filled once it has its place, its style and its size policy.
    {
        QStringList names;
        names.reserve(m_clients.size());
        for (const PublishingClient &c : m_clients)
            names.append(c.companyName);
        // Row i of the box is client i of m_clients, and chosenClient() relies on it by using the
        // row as an index into that list. Sorting the box or putting an extra row in it would pick
        // the wrong client.
        m_client->addItems(names);
        for (int i = 0; i < m_clients.size(); ++i)
            m_client->setItemData(i, m_clients.at(i).id);
    }
    // Nothing is chosen at the start, so chosenClient() returns no client until the user or the
    // stored document names one.
    m_client->setCurrentIndex(-1);
    // The stored client is found by id. If it is not in the list, the box stays empty instead of
    // showing somebody else.
    if (m_edit && m_edit->partyId) {
        for (int i = 0; i < m_clients.size(); ++i)
            if (m_clients.at(i).id == *m_edit->partyId) {
                m_client->setCurrentIndex(i);
                break;
            }
    }

    SheetButtons sheet = sheetButtons(page, SheetButtonsLook::Plain, setup.writeTemplate);
    top->addWidget(sheet.download, 0, Qt::AlignBottom);
    top->addWidget(sheet.upload, 0, Qt::AlignBottom);
    form->addLayout(top);
    return sheet;
}

// The sales controls are created for a quotation too and merely hidden. That lets refresh() and
// orderTabs() use them without asking which kind of document this is.
void SalesDocumentEditor::buildOptionsRow(QVBoxLayout *form)
{
    const bool sales = takesPayment();
    QWidget *page = form->parentWidget();
    // Walk-in sale, currency and payment (the quotation has the currency box only).
    auto *options = new QHBoxLayout;
    m_walkIn = new QCheckBox(QStringLiteral("بيع للجمهور (عميل نقدى)"), page);
    m_walkIn->setObjectName(QStringLiteral("WalkInBox"));
    m_walkIn->setVisible(sales);
    connect(m_walkIn, &QCheckBox::toggled, this, &SalesDocumentEditor::onWalkInToggled);
    options->addWidget(m_walkIn);
    m_currencyOn = new QCheckBox(m_texts.currencyBox, page);
    m_currencyOn->setObjectName(QStringLiteral("CurrencyBox"));
    // Set before the signal is connected. A toggle arriving now would run refresh() while the
    // currency frame, the entry and the lines table do not exist yet.
    m_currencyOn->setChecked(m_state.currencyOn);
    connect(m_currencyOn, &QCheckBox::toggled, this, [this](bool on) {
        m_state.currencyOn = on;
        refresh();
    });
    options->addWidget(m_currencyOn);
    options->addStretch(1);
    auto *payLabel = new QLabel(QStringLiteral("طريقة الدفع: "), page);
    m_payment = EditorControls::paymentButtons(page, [this](bool cash) { setCash(cash); });
    for (QWidget *w : std::initializer_list<QWidget *>{payLabel, m_payment.cash, m_payment.credit}) {
        w->setVisible(sales);
        options->addWidget(w);
    }
    form->addLayout(options);
}

// Both parts belong to sales and are shown or hidden by refresh(): the buyer fields for a walk-in
// sale, the source row for a cash payment.
void SalesDocumentEditor::buildBuyerAndSource(QVBoxLayout *form)
{
    QWidget *page = form->parentWidget();
    m_buyerBox = new QWidget(page);
    auto *buyer = new QHBoxLayout(m_buyerBox);
    buyer->setContentsMargins(0, 0, 0, 0);
    m_buyerName = new QLineEdit(m_buyerBox);
    m_buyerName->setObjectName(QStringLiteral("BuyerNameField"));
    m_buyerPhone = new QLineEdit(m_buyerBox);
    m_buyerPhone->setObjectName(QStringLiteral("BuyerPhoneField"));
    m_buyerPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    buyer->addWidget(labelled(QStringLiteral("اسم المشترى"), m_buyerName, m_buyerBox));
    buyer->addWidget(labelled(QStringLiteral("التليفون"), m_buyerPhone, m_buyerBox));
    form->addWidget(m_buyerBox);

    // The call returns the whole row and fills m_source through the pointer, so m_source can be
    // used only after this line.
    m_sourceRow = EditorControls::paymentSourceRow(page, &m_source);
    form->addWidget(m_sourceRow);
}

// The fields sit in a widget of their own inside the frame, so refresh() can hide them and still
// leave the frame in place. By the formula in the note, a price of 150 multiplied by 2 and divided
// by 100 gives 3.
void SalesDocumentEditor::buildCurrencyFrame(QVBoxLayout *form)
{
    QWidget *page = form->parentWidget();
    m_currencyFrame = new QFrame(page);
    m_currencyFrame->setObjectName(QStringLiteral("CurrencyFrame"));
    m_currencyFrame->setFrameShape(QFrame::StyledPanel);
    auto *currencyOuter = new QVBoxLayout(m_currencyFrame);
    m_currencyFields = new QWidget(m_currencyFrame);
    auto *currencyLayout = new QVBoxLayout(m_currencyFields);
    currencyLayout->setContentsMargins(0, 0, 0, 0);
    auto *currencyRow = new QHBoxLayout;
    m_currencyName = new QLineEdit(m_state.currencyName, m_currencyFields);
    m_currencyName->setObjectName(QStringLiteral("CurrencyNameField"));
    m_multiply = new QLineEdit(m_state.multiplyText, m_currencyFields);
    m_multiply->setObjectName(QStringLiteral("MultiplyField"));
    m_divide = new QLineEdit(m_state.divideText, m_currencyFields);
    m_divide->setObjectName(QStringLiteral("DivideField"));
    currencyRow->addWidget(labelled(QStringLiteral("اسم العملة (مثال: دولار)"), m_currencyName, m_currencyFields), 2);
    currencyRow->addWidget(labelled(QStringLiteral("اضرب في (×)"), m_multiply, m_currencyFields), 1);
    currencyRow->addWidget(labelled(QStringLiteral("اقسم على (÷)"), m_divide, m_currencyFields), 1);
    currencyLayout->addLayout(currencyRow);
    auto *note = new QLabel(QStringLiteral("المعادلة: (السعر بالجنيه × رقم الضرب) ÷ رقم القسمة = الناتج (رقم صحيح)"),
                            m_currencyFields);
    note->setAlignment(Qt::AlignCenter);
    currencyLayout->addWidget(note);
    currencyOuter->addWidget(m_currencyFields);
    // textEdited reports typing but not setText(), so code that changes this field has to update
    // m_state itself. The same goes for the two factors below and the two discounts.
    connect(m_currencyName, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_state.currencyName = t;
        refresh();
    });
    connect(m_multiply, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_state.multiplyText = t;
        refresh();
    });
    connect(m_divide, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_state.divideText = t;
        refresh();
    });
    form->addWidget(m_currencyFrame);
}

// Builds the search row, the results and the row that adds a line. A book is picked through
// m_entry, and its selection alone decides whether the add button can be pressed.
void SalesDocumentEditor::buildItemEntry(QVBoxLayout *form, const Setup &setup)
{
    QWidget *page = form->parentWidget();
    // Item entry.
    auto *entry = new QFrame(page);
    entry->setObjectName(QStringLiteral("ItemEntry"));
    entry->setFrameShape(QFrame::StyledPanel);
    auto *entryLayout = new QVBoxLayout(entry);
    m_entry = new BookEntry(this, entry, m_books, m_categories,
                            {.barcodeLabel = QStringLiteral("إضافة بالباركود (ISBN)"),
                             .barcodeHint = QStringLiteral("امسح الباركود هنا لإضافة الكتاب مباشرة"),
                             .categoryObjectName = QStringLiteral("CategoryBox"),
                             .matchesMode = BookMatchesModel::Mode::Choice,
                             .matchesWidth = 20,
                             .matchesHint = m_texts.matchesLabel,
                             .resultsList = true,
                             .beep = setup.beep});
    // activated comes from a choice made by the user, not from setCurrentIndex(), so changing the
    // category in code does not clear the chosen book.
    connect(m_entry->category(), &QComboBox::activated, this, &SalesDocumentEditor::onCategoryChosen);
    connect(m_entry->search(), &QLineEdit::textEdited, this, &SalesDocumentEditor::onSearchEdited);
    // The handler uses m_add, which is created further down, so no book may be selected until this
    // function has passed that point.
    connect(m_entry, &BookEntry::selectionChanged, this,
            [this] { m_add->setEnabled(m_entry->selected().has_value()); });
    entryLayout->addLayout(m_entry->findRow());
    entryLayout->addWidget(m_entry->results());

    auto *addRow = new QHBoxLayout;
    addRow->addWidget(labelled(m_texts.matchesLabel, m_entry->matches(), entry), 3);
    // Enter in the quantity adds the line and returns to the search, for books entered by name.
    // The button below returns to the barcode field instead, ready for the next scan.
    connect(m_entry->quantity(), &QLineEdit::returnPressed, this, [this] {
        if (m_entry->selected()) executeAddItem(m_entry->search());
    });
    addRow->addWidget(labelled(QStringLiteral("العدد"), m_entry->quantity(), entry), 1);
    addRow->addWidget(labelled(QStringLiteral("السعر"), m_entry->price(), entry), 1);
    m_add = EditorControls::addLineButton(QStringLiteral("إضافة"), entry);
    m_add->setEnabled(false);
    connect(m_add, &QPushButton::clicked, this, [this] { executeAddItem(m_entry->barcode()); });
    // A refusal of the line goes once what is typed would be taken.
    for (QLineEdit *field : {m_entry->quantity(), m_entry->price()})
        connect(field, &QLineEdit::textChanged, this, &SalesDocumentEditor::withdrawRefusalIfPutRight);
    connect(m_entry, &BookEntry::selectionChanged, this, &SalesDocumentEditor::withdrawRefusalIfPutRight);
    addRow->addWidget(m_add, 0, Qt::AlignBottom);
    entryLayout->addLayout(addRow);
    form->addWidget(entry);
}

// Builds the part that is shown once there is at least one line: the table, the discounts and the
// totals.
LineTableView *SalesDocumentEditor::buildLinesBox(QVBoxLayout *form)
{
    QWidget *page = form->parentWidget();
    // Lines, discounts, totals.
    m_linesBox = new QWidget(page);
    auto *linesLayout = new QVBoxLayout(m_linesBox);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(m_texts.linesHeading, m_linesBox);
    heading->setObjectName(QStringLiteral("SectionHeading"));
    linesLayout->addWidget(heading);
    const auto below = [this](const EditorLine &l) { return m_state.isBelowCost(l); };
    // The cells work out their texts from m_state when they are drawn, so a new currency or factor
    // alters the price and total columns without any line changing. That is why refreshLines()
    // sets the records again each time. A book sold below a cost of 40 has that cost added in
    // brackets after its name.
    m_lines = new RecordTableModel<EditorLine>(
        {
            {.title = QStringLiteral("الكتاب"),
             .display =
                 [this, below](const EditorLine &l) {
                     return below(l) ? l.bookName + QStringLiteral("  [تحت التكلفة (")
                                           + Money::fixed(m_state.costOf(l.bookId), 0) + QStringLiteral(")]")
                                     : l.bookName;
                 },
             .alignment = Qt::AlignLeading | Qt::AlignVCenter,
             .color =
                 [below](const EditorLine &l) {
                     return below(l) ? std::optional<Rgb>(CellColour::red) : std::nullopt;
                 }},
            {.title = QStringLiteral("العدد × السعر"),
             .display =
                 [this](const EditorLine &l) {
                     return QStringLiteral("العدد: ") + QString::number(l.quantity) + QStringLiteral(" × ")
                            + m_state.shownPrice(l) + QLatin1Char(' ') + m_state.unit();
                 },
             .color =
                 [below](const EditorLine &l) {
                     return below(l) ? std::optional<Rgb>(Palette::errorDark) : std::nullopt;
                 }},
            {.title = QStringLiteral("الإجمالي"),
             .display =
                 [this](const EditorLine &l) { return m_state.shownTotal(l) + QLatin1Char(' ') + m_state.unit(); },
             .color =
                 [below](const EditorLine &l) {
                     return std::optional<Rgb>(below(l) ? CellColour::red : CellColour::indigo);
                 }},
            {.title = QString()},
        },
        this);
    LineTableView *table = lineTable(m_lines, 3, 200, m_linesBox);
    linesLayout->addWidget(table);

    auto *discounts = new QHBoxLayout;
    m_cash = new QLineEdit(m_state.cashDiscountText, m_linesBox);
    m_cash->setObjectName(QStringLiteral("CashDiscountField"));
    m_percent = new QLineEdit(m_state.percentDiscountText, m_linesBox);
    m_percent->setObjectName(QStringLiteral("PercentDiscountField"));
    connect(m_cash, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_state.cashDiscountText = t;
        refresh();
    });
    connect(m_percent, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_state.percentDiscountText = t;
        refresh();
    });
    discounts->addWidget(labelled(m_texts.cashDiscountLabel, m_cash, m_linesBox));
    discounts->addWidget(labelled(m_texts.percentDiscountLabel, m_percent, m_linesBox));
    linesLayout->addLayout(discounts);
    linesLayout->addWidget(totals(m_linesBox));
    form->addWidget(m_linesBox);
    return table;
}

// Needs the finished form, as every entry is used as it stands. Widgets that are hidden for this
// kind of document may stay in the chain, because Qt passes over them when Tab is pressed.
void SalesDocumentEditor::orderTabs(const SheetButtons &sheet, QWidget *table, QWidget *cancel)
{
    // Tab order, top to bottom.
    QWidget *order[] = {m_date,
                        m_client,
                        sheet.download,
                        sheet.upload,
                        m_walkIn,
                        m_currencyOn,
                        m_payment.cash,
                        m_payment.credit,
                        m_buyerName,
                        m_buyerPhone,
                        m_source,
                        m_currencyName,
                        m_multiply,
                        m_divide,
                        m_entry->barcode(),
                        m_entry->category(),
                        m_entry->search(),
                        m_entry->results(),
                        m_entry->matches(),
                        m_entry->quantity(),
                        m_entry->price(),
                        m_add,
                        table,
                        m_cash,
                        m_percent,
                        cancel,
                        saveButton()};
    // Each call places a widget right after the one before it, so the chain has to be laid from
    // front to back. The 27 widgets take 26 calls.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Brings the form into line with m_state, the payment choice and the selected book. It writes
// nothing into the text fields, so it can run at each keystroke without moving the cursor.
void SalesDocumentEditor::refresh()
{
    const bool sales = takesPayment();
    m_buyerBox->setVisible(sales && m_walkIn->isChecked());
    m_sourceRow->setVisible(sales && m_cashPayment);
    m_currencyFields->setVisible(m_state.currencyOn);
    // On a sale the frame stays even with the currency off, while its fields are hidden. On a
    // quotation the frame goes with the fields.
    m_currencyFrame->setVisible(m_state.currencyOn || sales);
    m_payment.show(m_cashPayment);
    m_add->setEnabled(m_entry->selected().has_value());
    refreshLines();
}

void SalesDocumentEditor::refreshLines()
{
    m_lines->setRecords(m_state.lines());
    const bool any = !m_state.lines().isEmpty();
    // The discount fields are inside this box, so they disappear with the last line. Their texts
    // stay in m_state and show again when a line is added.
    m_linesBox->setVisible(any);
    showTotals(m_state.summaryRows(), any);
}

// The row is an index into m_state.lines(), which matches the table because refreshLines() copies
// the records in the same order.
void SalesDocumentEditor::removeLine(int row)
{
    m_state.removeLine(row);
    m_linesChanged = true;
    refresh();
}

// Narrows the offered books while the user types and selects the first match, so the quantity can
// follow at once. The results are shown by the raw text but a book is picked by the cleaned query;
// text that leaves an empty query opens the list and selects nothing.
void SalesDocumentEditor::onSearchEdited(const QString &text)
{
    const QString q = BookSearch::typedQuery(text);
    const QList<int> found = m_books.filter(q, m_entry->chosenCategory());
    m_entry->offer(found);
    m_entry->results()->setVisible(!text.isEmpty());
    if (!q.isEmpty() && !found.isEmpty())
        m_entry->select(found.first(), true);
    else
        m_entry->select(std::nullopt, false);
}

// A new category drops the chosen book and its price first, so that a book outside the category
// cannot be added by mistake. The books are then filtered again with the search text still in
// place.
void SalesDocumentEditor::onCategoryChosen()
{
    m_entry->select(std::nullopt, false);
    m_entry->price()->clear();
    m_entry->offer(m_books.filter(BookSearch::categoryQuery(m_entry->search()->text()), m_entry->chosenCategory()));
    // Done after the new matches are offered, so the box shows no choice and agrees with the
    // cleared selection.
    m_entry->matches()->setCurrentIndex(-1);
}

// A walk-in sale is booked on the client that walkInClientIndex() finds in the list. Switching it
// off clears the buyer but leaves that client chosen, as the earlier choice is not kept.
void SalesDocumentEditor::onWalkInToggled(bool on)
{
    if (on) {
        const std::optional<int> cashClient = SalesDocuments::walkInClientIndex(m_clients);
        if (!cashClient) {
            // Said now rather than at the save, before lines are typed into a sale that
            // cannot be saved; the box and the chosen client stay as they were.
            const QSignalBlocker quiet(m_walkIn);
            // With signals blocked, unticking does not call this method again, which would
            // otherwise clear the buyer fields and refresh the form.
            m_walkIn->setChecked(false);
            showBrokenRule(EditorTexts::salesPartyRule(false, true, QString(), QString()).value_or(QString()));
            return;
        }
        m_client->setCurrentIndex(*cashClient);
    } else {
        // The fields are about to be hidden, and a name left in them would come back unseen the
        // next time the box is ticked.
        m_buyerName->clear();
        m_buyerPhone->clear();
    }
    refresh();
}

void SalesDocumentEditor::setCash(bool cash)
{
    m_cashPayment = cash;
    refresh();
}

// Tries the typed amounts without adding anything: prepareEntry() is asked for its verdict and the
// line is thrown away, so the id maker can return an empty id. Runs when the quantity, the price
// or the chosen book changes.
void SalesDocumentEditor::withdrawRefusalIfPutRight()
{
    const std::optional<PublishingBook> selected = m_entry->selected();
    if (!selected) return;
    const LineEntry::Outcome outcome =
        m_state.prepareEntry(*selected, m_entry->quantity()->text(), m_entry->price()->text(), [] { return QString(); })
            .outcome;
    // Both outcomes mean the amounts are accepted; a merge only needs a question first. Any other
    // outcome leaves the message standing.
    if (outcome == LineEntry::Outcome::Append || outcome == LineEntry::Outcome::ConfirmMerge)
        SnackBar::withdrawRefusal(this);
}

// Adds the chosen book to the lines, in two stages: prepareEntry() judges the input and describes
// the change, and commit() applies it. Between the two the user may be asked about a book that is
// already listed. focusAfter receives the focus only when a line was really added, so after a
// refusal the user stays where the mistake is.
QCoro::Task<void> SalesDocumentEditor::executeAddItem(QWidget *focusAfter)
{
    const std::optional<PublishingBook> selected = m_entry->selected();
    if (!selected) co_return;
    QPointer<SalesDocumentEditor> self(this);
    QPointer<QWidget> focus(focusAfter);
    const LineEntry entry =
        m_state.prepareEntry(*selected, m_entry->quantity()->text(), m_entry->price()->text(), newRecordId);
    switch (entry.outcome) {
    case LineEntry::Outcome::Ignored: co_return;
    case LineEntry::Outcome::Refused: SnackBar::refusal(this, entry.message); co_return;
    // For a merge, entry.line carries the id of the line already in the list, and lineIndex its
    // place at the time of asking. With lines A, B and C and a merge into B at index 1, removing A
    // meanwhile puts C at index 1; the ids then differ and nothing is added.
    case LineEntry::Outcome::ConfirmMerge: {
        const bool yes = co_await ConfirmDialog::ask(this, QStringLiteral("الكتاب موجود بالفعل"), entry.message,
                                                     QStringLiteral("نعم، أضف العدد"), QStringLiteral("إلغاء"),
                                                     ConfirmDialog::Tone::Caution);
        if (!self || !yes) co_return;
        // The lines may have changed while the question was open.
        if (entry.lineIndex >= m_state.lines().size() || m_state.lines().at(entry.lineIndex).id != entry.line.id)
            co_return;
        break;
    }
    case LineEntry::Outcome::Append: break;
    }
    // Reached by a new line or a confirmed merge. The amounts are reset after the commit, so the
    // next book does not inherit this quantity and price.
    m_state.commit(entry);
    m_linesChanged = true;
    SnackBar::withdrawRefusal(this);
    m_entry->resetAmounts();
    refresh();
    if (focus) focus->setFocus();
}

// Gives the client behind the current row, or none when nothing is chosen. The upper bound guards
// the list access if the box and m_clients ever differ in length.
std::optional<PublishingClient> SalesDocumentEditor::chosenClient() const
{
    const int index = m_client->currentIndex();
    return index >= 0 && index < m_clients.size() ? std::optional(m_clients.at(index)) : std::nullopt;
}

DocumentHeader SalesDocumentEditor::documentHeader(const QString &id, const QString &date) const
{
    return SalesDocuments::clientHeader(id, m_number, date, chosenClient());
}

// Reports one broken rule at a time, the client's before the amounts', and nullopt when the
// document may be saved.
std::optional<QString> SalesDocumentEditor::brokenRule() const
{
    std::optional<QString> broken = partyRule(chosenClient().has_value());
    if (!broken) broken = m_state.firstBrokenAmountRule();
    return broken;
}

// Reads a spreadsheet and adds its rows as a whole or not at all: a missing book, a refused import
// or a bad row each end the import before m_state is touched. The reading is awaited, so the
// editor and the store are both tested again before they are used.
QCoro::Task<void> SalesDocumentEditor::importFile(QString path)
{
    QPointer<PublishingProvider> store(this->store());
    if (!store) co_return;
    QPointer<SalesDocumentEditor> self(this);
    const bool checkStock = importChecksStock();
    // Only the file is read off the interface thread; the rows are matched against the
    // store's books here.
    QList<SalesDocuments::SalesItemsRow> rows;
    // Runs on another thread, so it takes copies of the reader and the path and does not touch the
    // editor, which may close meanwhile. rows is shared by reference; it lives in this coroutine's
    // frame and is not read here until the reading has ended.
    std::function<void()> read = [&rows, readRows = m_readRows, path] {
        if (!readRows) throw AppException(QStringLiteral("قارئ ملفات الإكسيل غير متاح"));
        rows = readRows(path);
    };
    auto reading = readWorkbook(read, QStringLiteral("خطأ أثناء الاستيراد: "));
    const bool readFine = co_await reading;
    if (!readFine || !self || !store) co_return;
    // Matched against the store's present books and not the m_books copied at opening, so a title
    // registered while the editor was open is found.
    const QList<PublishingBook> &books = store->books();
    const SalesDocuments::SalesExcelImportResult result = SalesDocuments::matchSalesRows(rows, books, newRecordId);
    // Worked out for the whole file here but shown last, since a title that is not registered has
    // to be settled before the amounts in its row matter. Stock is checked only when
    // importChecksStock() asks for it.
    const std::optional<QString> badRow = SalesDocuments::firstBadImportRow(rows, books, checkStock);

    // One unknown title stops the entire file, and the dialog names them all so that they can be
    // put right in one go.
    if (!result.missingBookNames.isEmpty()) {
        NamesDialog::show(this,
                          {.objectName = QStringLiteral("MissingBooksDialog"),
                           .title = QStringLiteral("كتب غير مسجلة بالمخزن"),
                           .iconName = QStringLiteral("circle-x"),
                           .intro = QStringLiteral("الكتب التالية الموجودة في ملف الإكسيل غير مسجلة في المخزن، لن يتم "
                                                   "إضافة الملف إلا بعد تسجيلها أو تعديل الملف:"),
                           .listHeading = QStringLiteral("الكتب غير المسجلة:"),
                           .outro = QStringLiteral("يرجى تعديل ملف الإكسيل ثم المحاولة مرة أخرى."),
                           .button = QStringLiteral("موافق")},
                          result.missingBookNames);
        co_return;
    }
    if (refuseImport(result.items)) co_return;
    if (badRow) {
        SnackBar::error(this, QStringLiteral("خطأ أثناء الاستيراد: ") + *badRow);
        co_return;
    }
    // The derived class decides how the new lines join the old ones. It changes only the state, so
    // the mark for unsaved lines and the refresh follow here.
    addImported(result.items);
    m_linesChanged = true;
    refresh();
    SnackBar::success(this, QStringLiteral("تم استيراد الأصناف بنجاح"));
}
