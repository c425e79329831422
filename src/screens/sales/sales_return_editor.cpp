#include "screens/sales/sales_return_editor.h"

#include "app/theme.h"
#include "domain/clock.h"
#include "domain/sales_documents.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "widgets/alert_dialog.h"
#include "widgets/kit/line_table_view.h"
#include "widgets/kit/totals_panel.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QUuid>
#include <QVBoxLayout>

namespace {
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString failureText(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppException *>(&e))
        return app->displayText();
    return QString::fromUtf8(e.what());
}

QWidget *labelled(const QString &text, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *label = new QLabel(text, box);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}
} // namespace

SalesReturnEditor::SalesReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber,
                                     QList<PublishingSalesInvoice> invoices, QDateTime openedAt)
    : AppDialog(context), m_store(store), m_number(returnNumber), m_invoices(std::move(invoices))
{
    setObjectName(QStringLiteral("SalesReturnEditor"));
    setHeading(QStringLiteral("مرتجع مبيعات رقم #%1").arg(m_number));
    titleLabel()->setAlignment(Qt::AlignCenter);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *form = new QVBoxLayout(page);
    scroll->setWidget(page);
    contentLayout()->addWidget(scroll);

    m_date = new QDateEdit(openedAt.date(), page);
    m_date->setObjectName(QStringLiteral("DateField"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setDateRange(QDate(2020, 1, 1), QDate(2101, 1, 1));
    form->addWidget(labelled(QStringLiteral("تاريخ المرتجع"), m_date, page));

    auto *heading = new QLabel(QStringLiteral("<b>رقم فاتورة المبيعات الأصلية (إجباري)</b>"), page);
    form->addWidget(heading);
    m_invoice = new QComboBox(page);
    m_invoice->setObjectName(QStringLiteral("InvoiceBox"));
    m_invoice->setPlaceholderText(QStringLiteral("اختر فاتورة المبيعات"));
    for (const PublishingSalesInvoice &inv : m_invoices)
        m_invoice->addItem(QStringLiteral("فاتورة #%1 - %2 (%3)")
                               .arg(inv.invoiceNumber)
                               .arg(inv.clientName.value_or(QStringLiteral("نقدي")), inv.date.section(QLatin1Char(' '), 0, 0)));
    m_invoice->setCurrentIndex(-1);
    connect(m_invoice, &QComboBox::activated, this, &SalesReturnEditor::chooseInvoice);
    heading->setBuddy(m_invoice);
    form->addWidget(m_invoice);

    m_refundRow = new QWidget(page);
    auto *refundLayout = new QHBoxLayout(m_refundRow);
    refundLayout->setContentsMargins(0, 0, 0, 0);
    refundLayout->addWidget(new QLabel(QStringLiteral("<b>طريقة رد المبلغ: </b>"), m_refundRow));
    m_refund = new QComboBox(m_refundRow);
    m_refund->setObjectName(QStringLiteral("RefundBox"));
    m_refund->addItem(QStringLiteral("البنك"), QStringLiteral("bank"));
    m_refund->addItem(QStringLiteral("الخزينة الرئيسية"), QStringLiteral("treasury"));
    m_refund->addItem(QStringLiteral("آجل (يضاف لحساب العميل)"), QStringLiteral("credit"));
    connect(m_refund, &QComboBox::activated, this, [this](int i) {
        m_draft.chooseRefund(m_refund->itemData(i).toString());
        refresh();
    });
    refundLayout->addWidget(m_refund, 1);
    form->addWidget(m_refundRow);
    auto *rule = new QFrame(page);
    rule->setFrameShape(QFrame::HLine);
    form->addWidget(rule);

    m_body = new QWidget(page);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    auto *linesHeading = new QLabel(QStringLiteral("الأصناف في الفاتورة الأصلية:"), m_body);
    linesHeading->setStyleSheet(QStringLiteral("font-weight:bold;color:#3F51B5;"));
    body->addWidget(linesHeading);
    m_lines = new RecordTableModel<PublishingReturnItem>(
        {
            {.title = QStringLiteral("الكتاب"),
             .display = [](const PublishingReturnItem &l) { return l.bookName; },
             .alignment = Qt::AlignLeading | Qt::AlignVCenter},
            {.title = QStringLiteral("المباع"),
             .display =
                 [this](const PublishingReturnItem &l) {
                     for (int i = 0; i < m_draft.lines().size(); ++i)
                         if (m_draft.lines().at(i).id == l.id)
                             return m_draft.soldText(i, m_store ? m_store->salesReturns() : QList<PublishingSalesReturn>{});
                     return QString();
                 }},
            {.title = QStringLiteral("المرتجع: ")},
        },
        this);
    m_table = new LineTableView(m_body);
    m_table->setModel(m_lines);
    m_table->setMaximumRowsHeight(320);
    m_table->setRowWidgets(2, [this](int row) {
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("ReturnQuantityField"));
        field->setAlignment(Qt::AlignCenter);
        field->setMaximumWidth(90);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        connect(field, &QLineEdit::textEdited, this, [this, row](const QString &t) { onQuantityEdited(row, t); });
        return field;
    });
    body->addWidget(m_table);

    auto *discounts = new QHBoxLayout;
    m_cash = new QLineEdit(m_body);
    m_cash->setObjectName(QStringLiteral("CashDiscountField"));
    m_percent = new QLineEdit(m_body);
    m_percent->setObjectName(QStringLiteral("PercentDiscountField"));
    connect(m_cash, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_draft.cashDiscountText = t;
        refresh();
    });
    connect(m_percent, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_draft.percentDiscountText = t;
        refresh();
    });
    discounts->addWidget(labelled(QStringLiteral("خصم نقدي (ج.م) من الفاتورة"), m_cash, m_body));
    discounts->addWidget(labelled(QStringLiteral("خصم نسبة (%) من الفاتورة"), m_percent, m_body));
    body->addLayout(discounts);
    m_totals = new TotalsPanel(m_body);
    m_totals->setNetColor(Theme::error);
    m_totals->setStyleSheet(QStringLiteral("#TotalsPanel{background:#FFF3E0;}"));
    body->addWidget(m_totals);
    form->addWidget(m_body);
    form->addStretch(1);

    auto *cancel = addAction(QStringLiteral("الغاء"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = addAction(QStringLiteral("حفظ المرتجع"), QStringLiteral("primary"));
    m_save->setObjectName(QStringLiteral("SaveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (m_save->isEnabled())
            save();
    });
    setTabOrder(m_date, m_invoice);
    setTabOrder(m_invoice, m_refund);
    setTabOrder(m_refund, m_table);
    setTabOrder(m_table, m_cash);
    setTabOrder(m_cash, m_percent);
    setTabOrder(m_percent, cancel);
    setTabOrder(cancel, m_save);
    refresh();
    resize(840, 680);
    m_invoice->setFocus();
}

QLineEdit *SalesReturnEditor::quantityField(int row) const
{
    return qobject_cast<QLineEdit *>(m_table->rowWidget(row));
}

void SalesReturnEditor::chooseInvoice(int index)
{
    if (index < 0 || index >= m_invoices.size())
        return;
    m_invoice->setCurrentIndex(index);
    m_draft.chooseInvoice(m_invoices.at(index), newId);
    m_cash->setText(m_draft.cashDiscountText);
    m_percent->setText(m_draft.percentDiscountText);
    m_lines->setRecords(m_draft.lines());
    refresh();
}

void SalesReturnEditor::onQuantityEdited(int row, const QString &text)
{
    m_draft.setQuantityText(row, text);
    refresh();
    if (row < m_draft.lines().size() && m_store) {
        const PublishingReturnItem &line = m_draft.lines().at(row);
        const int left = m_draft.remaining(line.bookId, m_store->salesReturns());
        if (line.quantity > left)
            SnackBar::error(this, QStringLiteral("الكمية المرتجعة لا يمكن أن تزيد عن المتبقي (%1)").arg(left));
    }
}

void SalesReturnEditor::refresh()
{
    const bool chosen = m_draft.invoice().has_value();
    m_refundRow->setVisible(chosen && m_draft.invoice()->isCash);
    const int refundIndex = m_refund->findData(m_draft.refundChoice());
    m_refund->setCurrentIndex(refundIndex);
    m_body->setVisible(chosen);
    m_totals->setRows(m_draft.summaryRows());
    m_save->setEnabled(m_draft.canSave() && !m_saving);
}

QCoro::Task<bool> SalesReturnEditor::save()
{
    if (m_saving || !m_draft.canSave() || !m_store)
        co_return false;
    QPointer<SalesReturnEditor> self(this);
    if (const std::optional<QString> broken = m_draft.firstBrokenRule(m_store->salesReturns())) {
        auto *alert = AlertDialog::open(this, QStringLiteral("فشل الحفظ - قيمة غير صحيحة"), *broken, QStringLiteral("حسناً"));
        alert->titleLabel()->setAlignment(Qt::AlignCenter);
        co_return false;
    }
    m_saving = true;
    m_save->setEnabled(false);
    const bool failedLoadBefore = m_store->hasLoadError();
    bool saved = false;
    try {
        const PublishingSalesReturn r = m_draft.build(newId(), m_number,
                                                      SalesDocuments::documentDate(m_date->date(), Clock::now().time()));
        co_await m_store->addPublishingReturn(r);
        saved = true;
    } catch (const std::exception &e) {
        if (self)
            SnackBar::error(this, QStringLiteral("خطأ في الحفظ: ") + failureText(e));
    }
    if (!self)
        co_return saved;
    m_saving = false;
    refresh();
    if (!saved)
        co_return false;
    if (m_store && m_store->hasLoadError() && !failedLoadBefore && parentWidget())
        SnackBar::error(parentWidget(), QStringLiteral("تم الحفظ، ولكن تعذر تحديث القوائم: ") + m_store->lastLoadError());
    accept();
    co_return true;
}
