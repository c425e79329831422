/*
 * Supplies what a sales invoice answers differently from the shared editor form: its Arabic texts,
 * the rule on who is buying, the handling of imported rows and the saving itself. The base class
 * owns the widgets and the line state, and the overrides here read them at the moment they are
 * called. Saving first looks for lines that would sell below cost and, if there are some, waits
 * for the user's decision in a dialog. Only then is the header put together from the form and the
 * invoice handed to the store.
 */
#include "screens/sales/sales_invoice_editor.h"

#include "domain/clock.h"
#include "domain/sales_documents.h"
#include "providers/publishing_provider.h"
#include "widgets/kit/names_dialog.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SalesInvoiceEditor::SalesInvoiceEditor(QWidget *context, PublishingProvider *store, const Setup &setup)
    : SalesDocumentEditor(context, store, Kind::SalesInvoice, setup,
                          {.objectName = QStringLiteral("SalesInvoiceEditor"),
                           .heading = QStringLiteral("فاتورة مبيعات رقم #%1"),
                           .dateLabel = QStringLiteral("تاريخ الفاتورة"),
                           .clientLabel = QStringLiteral("اسم العميل (إجباري)"),
                           .currencyBox = QStringLiteral("عملة أجنبية"),
                           .matchesLabel = QStringLiteral("قائمة الكتب المطابقة للبحث"),
                           .linesHeading = QStringLiteral("قائمة محتويات الفاتورة"),
                           .cashDiscountLabel = QStringLiteral("خصم نقدي (ج.م)"),
                           .percentDiscountLabel = QStringLiteral("خصم نسبة (%)"),
                           .saveText = QStringLiteral("حفظ الفاتورة"),
                           .cancelText = QStringLiteral("الغاء"),
                           .failurePrefix = QStringLiteral("خطأ في الحفظ: ")})
{
    // This has to run here and not in the base constructor: while the base is being constructed,
    // virtual calls do not reach this class's overrides.
    build(setup);
}

std::optional<QString> SalesInvoiceEditor::partyRule(bool hasClient) const
{
    // The buyer's name and phone are passed as typed, untrimmed, together with the walk-in state,
    // so the rule sees the form as it stands now.
    return EditorTexts::salesPartyRule(hasClient, m_walkIn->isChecked(), m_buyerName->text(), m_buyerPhone->text());
}

bool SalesInvoiceEditor::refuseImport(const QList<PublishingSaleItem> &items)
{
    // The import is all or nothing: a single name returned here refuses the whole list, and the
    // dialog shows which names are the cause.
    const QStringList duplicates = SalesDocuments::duplicateBookNames(items, m_state.lines());
    if (duplicates.isEmpty()) return false;
    NamesDialog::show(this, NamesDialog::duplicateBooks(), duplicates);
    return true;
}

void SalesInvoiceEditor::addImported(const QList<PublishingSaleItem> &items)
{
    m_state.appendLines(SalesDocuments::editorLines(items, true));
}

namespace {
// The below-cost warning; true when the user goes on saving.
QCoro::Task<bool> confirmBelowCost(QWidget *context, const QStringList &names)
{
    auto *dialog = new AppDialog(context);
    dialog->setObjectName(QStringLiteral("BelowCostDialog"));
    dialog->setHeading(QStringLiteral("تنبيه: بيع أقل من التكلفة"), QStringLiteral("circle-alert"), Theme::error);
    dialog->titleLabel()->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(Palette::css(Palette::error)));
    auto *text =
        new QLabel(QStringLiteral(
                       "لقد تم اكتشاف أن بعض الكتب في الفاتورة ستباع بسعر أقل من تكلفتها المسجلة نتيجة الخصم المطبق:"),
                   dialog);
    text->setWordWrap(true);
    dialog->contentLayout()->addWidget(text);
    auto *list = new QLabel(dialog);
    QStringList rows;
    // The label shows rich text, so names are escaped; otherwise a "<" or "&" in a title could be
    // read as markup.
    for (const QString &name : names)
        rows << QStringLiteral("✗ <b>%1</b>").arg(name.toHtmlEscaped());
    list->setText(rows.join(QStringLiteral("<br>")));
    list->setStyleSheet(
        QStringLiteral("background:%1;padding:8px;border-radius:6px;").arg(Palette::css(Palette::errorLight)));
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    // Caps the height so that a long list scrolls instead of stretching the dialog.
    scroll->setMaximumHeight(150);
    dialog->contentLayout()->addWidget(scroll);
    auto *how = new QLabel(QStringLiteral("<b>كيف تود المتابعة؟</b>"), dialog);
    dialog->contentLayout()->addWidget(how);
    QPushButton *edit = dialog->addAction(QStringLiteral("تعديل الأسعار / الخصم"));
    QPushButton *go = dialog->addAction(QStringLiteral("استمرار في الحفظ على بياض"), QStringLiteral("danger"));
    go->setObjectName(QStringLiteral("ContinueButton"));
    QObject::connect(edit, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(go, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await AppDialog::openAndWait(dialog);
    // Any result other than Accepted counts as a no, so saving goes on only after the continue
    // button.
    co_return result == QDialog::Accepted;
}
} // namespace

QCoro::Task<bool> SalesInvoiceEditor::send(QPointer<PublishingProvider> store)
{
    // The editor may be destroyed while the dialog is open, so this guard is taken before the
    // first suspension and checked before any member is used again.
    QPointer<SalesInvoiceEditor> self(this);
    const QStringList below = m_state.belowCostNames();
    bool go = true;
    if (!below.isEmpty()) go = co_await confirmBelowCost(this, below);
    if (!self || !go || !store) co_return false;
    SalesDocuments::SaleHeader header;
    header.document =
        documentHeader(pending().id(),
                       SalesDocuments::documentDate(m_date->date(), pending().timeOfDay(Clock::now().time())));
    header.payment = {m_cashPayment, m_source->currentData().toString()};
    // The buyer fields count only while the box is ticked; text left in them after unticking does
    // not reach the header.
    if (m_walkIn->isChecked()) header.walkIn = DocumentBuyer{m_buyerName->text(), m_buyerPhone->text()};
    auto adding = store->addPublishingInvoice(SalesDocuments::salesInvoice(m_state, header));
    // No member is touched after this wait, so the editor need not outlive it. An exception from
    // the store leaves here, and true is not returned.
    co_await adding;
    co_return true;
}
