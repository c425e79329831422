/*
 * Lays out the return dialog and keeps its widgets in step with the draft that the side's hooks
 * reach. An edit is written to the draft first, and refresh() then redraws the refund row, the
 * body and the totals from it. Choosing an invoice goes through chooseInvoice(), which reloads the
 * lines and both discounts before that same refresh. build() has to run before either, because
 * they use the widgets it makes. Saving ends in send(), which gives the side a header to post.
 */
#include "widgets/kit/return_editor.h"

#include "domain/clock.h"
#include "domain/document_math.h"
#include "domain/sales_documents.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "services/error_text.h"
#include "tables/record_table_model.h"
#include "widgets/alert_dialog.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/editor_controls.h"
#include "widgets/kit/line_table_view.h"
#include "widgets/kit/number_input.h"
#include "widgets/kit/totals_panel.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using EditorControls::labelled;

// The base is built first, so it copies its two texts out of `texts` before the move into m_texts
// empties it. No widget is made here: build() calls the side's pure virtual hooks, which cannot
// answer while this constructor runs.
ReturnEditor::ReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber, QDateTime openedAt,
                           Texts texts)
    : DocumentEditor(context, store, {.failurePrefix = texts.failurePrefix, .successText = texts.successText}),
      m_number(returnNumber), m_openedAt(std::move(openedAt)), m_texts(std::move(texts))
{
    setObjectName(m_texts.objectName);
}

void ReturnEditor::build()
{
    setHeading(m_texts.title + QString::number(m_number));
    titleLabel()->setAlignment(Qt::AlignCenter);

    QVBoxLayout *form = scrollingForm();
    QWidget *page = form->parentWidget();

    m_date = EditorControls::dayBox(m_openedAt.date(), page);
    // At the start of the line with its label, as wide as the day, not across the dialog.
    form->addWidget(labelled(QStringLiteral("تاريخ المرتجع"), m_date, page), 0, Qt::AlignLeading);
    addInvoiceChooser(form, page);
    addRefundRow(form, page);
    auto *rule = new QFrame(page);
    rule->setFrameShape(QFrame::HLine);
    form->addWidget(rule);
    LineTableView *table = addBody(form, page);
    form->addStretch(1);

    QPushButton *cancel = footButtons(QStringLiteral("الغاء"), QStringLiteral("حفظ المرتجع"));
    QWidget *first = m_search ? static_cast<QWidget *>(m_search) : m_invoice;
    orderTabs(first, table, cancel);
    // refresh() touches the refund row, the refund box and the body, so it can run only after
    // these parts are made. It also hides the body while no invoice is chosen.
    refresh();
    resize(840, 680);
    askBeforeDiscard([this] { return hasInvoice(); });
    first->setFocus();
}

void ReturnEditor::addInvoiceChooser(QVBoxLayout *form, QWidget *page)
{
    if (!m_texts.searchHint.isEmpty()) {
        m_search = new QLineEdit(page);
        m_search->setObjectName(QStringLiteral("InvoiceSearchField"));
        m_search->setPlaceholderText(m_texts.searchHint);
        m_search->addAction(Theme::icon(QStringLiteral("search"), Theme::onSurfaceMuted), QLineEdit::LeadingPosition);
        m_search->setClearButtonEnabled(true);
        connect(m_search, &QLineEdit::textChanged, this, [this] { refillChooser(); });
        form->addWidget(m_search);
    }
    // The bold tag makes the label rich text, so the heading is escaped lest a character such as <
    // or & be read as markup.
    auto *heading = new QLabel(QStringLiteral("<b>%1</b>").arg(m_texts.invoiceHeading.toHtmlEscaped()), page);
    form->addWidget(heading);
    m_invoice = new QComboBox(page);
    m_invoice->setObjectName(QStringLiteral("InvoiceBox"));
    connect(m_invoice, &QComboBox::activated, this, [this](int i) {
        // `i` counts the entries on offer, not all invoices: when the search leaves invoices 2 and
        // 5, picking the second entry gives i = 1 and chooses invoice 5.
        if (i >= 0 && i < m_offered.size()) chooseInvoice(m_offered.at(i));
    });
    heading->setBuddy(m_invoice);
    form->addWidget(m_invoice);
    refillChooser();
}

void ReturnEditor::addRefundRow(QVBoxLayout *form, QWidget *page)
{
    m_refundRow = new QWidget(page);
    auto *refundLayout = new QHBoxLayout(m_refundRow);
    refundLayout->setContentsMargins(0, 0, 0, 0);
    refundLayout->addWidget(
        new QLabel(QStringLiteral("<b>%1</b>").arg(m_texts.refundLabel.toHtmlEscaped()), m_refundRow));
    m_refund = new QComboBox(m_refundRow);
    m_refund->setObjectName(QStringLiteral("RefundBox"));
    // The second argument is the key kept as item data. refresh() finds the entry by it and
    // chooseRefund() receives it, so it must match what refundChoice() answers.
    m_refund->addItem(QStringLiteral("البنك"), QStringLiteral("bank"));
    m_refund->addItem(QStringLiteral("الخزينة الرئيسية"), QStringLiteral("treasury"));
    m_refund->addItem(m_texts.creditEntry, QStringLiteral("credit"));
    // activated comes only from the user's pick, so the index set by refresh() does not lead back
    // here.
    connect(m_refund, &QComboBox::activated, this, [this](int i) {
        chooseRefund(m_refund->itemData(i).toString());
        refresh();
    });
    refundLayout->addWidget(m_refund, 1);
    form->addWidget(m_refundRow);
}

LineTableView *ReturnEditor::addBody(QVBoxLayout *form, QWidget *page)
{
    m_body = new QWidget(page);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    auto *linesHeading = new QLabel(QStringLiteral("الأصناف في الفاتورة الأصلية:"), m_body);
    linesHeading->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(Palette::css(Palette::primary)));
    body->addWidget(linesHeading);
    LineTableView *table = addLineTable();
    body->addWidget(table);

    addDiscounts(body);
    TotalsPanel *sums = totals(m_body);
    sums->setNetColor(Theme::error);
    sums->setStyleSheet(QStringLiteral("#TotalsPanel{background:%1;}").arg(Palette::css(Palette::orangeTint)));
    body->addWidget(sums);
    form->addWidget(m_body);
    return table;
}

LineTableView *ReturnEditor::addLineTable()
{
    // Rows are the draft's line indexes; the draft answers every cell.
    m_lines = new RecordTableModel<int>(
        {
            {.title = QStringLiteral("الكتاب"),
             .display = [this](const int &row) { return lineName(row); },
             .alignment = Qt::AlignLeading | Qt::AlignVCenter},
            {.title = m_texts.boughtHeading, .display = [this](const int &row) { return boughtText(row); }},
            {.title = QStringLiteral("المرتجع: ")},
        },
        this);
    LineTableView *table = lineTable(m_lines, -1, 320, m_body);
    // Column 2 has no display function above because these fields fill it. Each field keeps the
    // row it was made for and passes it on with the typed text.
    table->setRowWidgets(2, [this](int row) {
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("ReturnQuantityField"));
        field->setAlignment(Qt::AlignCenter);
        field->setMaximumWidth(90);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        NumberInput::whole(field);
        connect(field, &QLineEdit::textEdited, this, [this, row](const QString &t) { onQuantityEdited(row, t); });
        return field;
    });
    return table;
}

void ReturnEditor::addDiscounts(QVBoxLayout *body)
{
    auto *discounts = new QHBoxLayout;
    m_cash = new QLineEdit(m_body);
    m_cash->setObjectName(QStringLiteral("CashDiscountField"));
    m_percent = new QLineEdit(m_body);
    m_percent->setObjectName(QStringLiteral("PercentDiscountField"));
    // cashDiscountText() answers a reference, so the assignment stores the text in the draft as
    // typed. textEdited stays silent on setText(), so filling the field in chooseInvoice() does
    // not write back.
    connect(m_cash, &QLineEdit::textEdited, this, [this](const QString &t) {
        cashDiscountText() = t;
        refresh();
    });
    connect(m_percent, &QLineEdit::textEdited, this, [this](const QString &t) {
        percentDiscountText() = t;
        refresh();
    });
    discounts->addWidget(labelled(QStringLiteral("خصم نقدي (ج.م) من الفاتورة"), m_cash, m_body));
    discounts->addWidget(labelled(QStringLiteral("خصم نسبة (%) من الفاتورة"), m_percent, m_body));
    body->addLayout(discounts);
}

void ReturnEditor::orderTabs(QWidget *first, QWidget *table, QWidget *cancel)
{
    // Each call links one pair, so the pairs follow the chain in order: date, search if there is
    // one, invoice, refund, lines, cash, percent, cancel, save.
    setTabOrder(m_date, first);
    if (m_search) setTabOrder(m_search, m_invoice);
    setTabOrder(m_invoice, m_refund);
    setTabOrder(m_refund, table);
    setTabOrder(table, m_cash);
    setTabOrder(m_cash, m_percent);
    setTabOrder(m_percent, cancel);
    setTabOrder(cancel, saveButton());
}

// Rebuilds the entries from the invoices that match the search, keeping in m_offered the invoice
// behind each entry. An empty search is still passed to invoiceMatches(), so the side decides what
// it lets through.
void ReturnEditor::refillChooser()
{
    const QString search = m_search ? m_search->text() : QString();
    m_offered.clear();
    for (int i = 0; i < invoiceCount(); ++i)
        if (invoiceMatches(i, search)) m_offered.append(i);
    const QSignalBlocker quiet(m_invoice);
    m_invoice->clear();
    for (int i : m_offered)
        m_invoice->addItem(invoiceText(i));
    // The chosen invoice stays chosen when the search hides it; the box then names it.
    m_invoice->setPlaceholderText(m_chosen >= 0 ? invoiceText(m_chosen) : m_texts.invoicePlaceholder);
    // Adding to an empty box makes its first entry current, so the index is set last. With 2, 5
    // and 7 on offer and 5 chosen it is 1; when 5 is filtered out, indexOf() gives -1, which
    // selects nothing and lets the placeholder show.
    m_invoice->setCurrentIndex(int(m_offered.indexOf(m_chosen)));
}

QLineEdit *ReturnEditor::quantityField(int row) const
{
    return qobject_cast<QLineEdit *>(lineTable()->rowWidget(row));
}

void ReturnEditor::chooseInvoice(int index)
{
    if (index < 0 || index >= invoiceCount()) return;
    m_chosen = index;
    // Other lines now: a refusal of the last invoice's lines speaks of none of them.
    SnackBar::withdrawRefusal(this);
    m_refusedRow = -1;
    // The draft must take the invoice before the discounts, lineCount() and the totals are read
    // below, as they all answer for the draft's invoice.
    chooseDraftInvoice(index);
    refillChooser();
    m_cash->setText(cashDiscountText());
    m_percent->setText(percentDiscountText());
    QList<int> rows;
    for (int i = 0; i < lineCount(); ++i)
        rows.append(i);
    m_lines->setRecords(rows);
    refresh();
}

void ReturnEditor::onQuantityEdited(int row, const QString &text)
{
    // The draft takes the text before the checks, so lineQuantity() below gives the new quantity.
    setQuantityText(row, text);
    refresh();
    std::optional<QString> refused;
    // A text that is no whole number returns nothing from the line: say so while it shows.
    if (!text.trimmed().isEmpty() && !DocumentMath::readWhole(text))
        refused = QStringLiteral("الكمية المرتجعة يجب أن تكون رقماً صحيحاً");
    else if (row < lineCount() && lineQuantity(row) > remaining(row))
        refused = QStringLiteral("الكمية المرتجعة لا يمكن أن تزيد عن المتبقي (%1)").arg(remaining(row));
    // With 3 left and 5 typed, 5 > 3 refuses and the message names 3. A good edit in a line other
    // than m_refusedRow leaves the notice up.
    if (refused) {
        SnackBar::refusal(this, *refused);
        m_refusedRow = row;
    } else if (row == m_refusedRow) {
        // The line it spoke of is put right.
        SnackBar::withdrawRefusal(this);
        m_refusedRow = -1;
    }
}

void ReturnEditor::refresh()
{
    const bool chosen = hasInvoice();
    m_refundRow->setVisible(chosen && invoiceIsCash());
    m_refund->setCurrentIndex(m_refund->findData(refundChoice()));
    m_body->setVisible(chosen);
    showTotals(summaryRows(), canSave());
}

void ReturnEditor::showBrokenRule(const QString &message)
{
    auto *alert =
        AlertDialog::open(this, QStringLiteral("فشل الحفظ - قيمة غير صحيحة"), message, QStringLiteral("حسناً"));
    alert->titleLabel()->setAlignment(Qt::AlignCenter);
}

QCoro::Task<bool> ReturnEditor::send(QPointer<PublishingProvider>)
{
    // The id stays the same on every press of save until one succeeds.
    DocumentHeader header;
    header.id = pending().id();
    header.number = m_number;
    header.date = SalesDocuments::documentDate(m_date->date(), pending().timeOfDay(Clock::now().time()));
    auto posting = post(header);
    // A failure thrown while posting leaves through this await, so true is answered only when
    // post() ended without throwing. No member is touched afterwards.
    co_await posting;
    co_return true;
}
