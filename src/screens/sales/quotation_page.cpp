#include "screens/sales/quotation_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "build_config.h"
#include "domain/clock.h"
#include "domain/permission_catalogue.h"
#include "domain/sales_documents.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_spreadsheet.h"
#include "widgets/app_dialog.h"
#include "widgets/snack_bar.h"

#include <QAudioDevice>
#include <QDebug>
#include <QLineEdit>
#include <QLabel>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString failureText(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppException *>(&e))
        return app->displayText();
    return QString::fromUtf8(e.what());
}
}

QuotationPage::QuotationPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("عروض الأسعار"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("QuotationPage"));
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    m_add = new QPushButton(Theme::icon(QStringLiteral("file-plus-2"), Theme::white), QStringLiteral("عرض سعر جديد"), body);
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setProperty("kind", QStringLiteral("primary"));
    m_add->setMinimumHeight(50);
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (!MyApp::instance()->userProvider()->hasPermission(QString::fromLatin1(Permissions::editInvoices))) {
            UserProvider::showPermissionDeniedDialog(this, QStringLiteral("إضافة عرض سعر"));
            return;
        }
        showNewQuotationDialog();
    });
    layout->addWidget(m_add);
    layout->addStretch(1);
    setBody(body);
    m_beep = new QSoundEffect(this);
    m_beep->setSource(QUrl(QString::fromUtf8(BuildConfig::scanBeepUrl)));
}

void QuotationPage::playBeep()
{
    if (QMediaDevices::audioOutputs().isEmpty() || m_beep->status() == QSoundEffect::Error) {
        if (m_beep->status() == QSoundEffect::Error)
            qDebug() << "Error playing beep:" << m_beep->source().toString();
        return;
    }
    m_beep->play();
}

QCoro::Task<void> QuotationPage::showNewQuotationDialog(std::optional<PublishingQuotation> editQuotation)
{
    QPointer<QuotationPage> self(this);
    PublishingProvider *store = MyApp::instance()->publishingProvider();
    SalesDocumentEditor::Setup setup;
    setup.kind = SalesDocumentEditor::Kind::Quotation;
    setup.books = store->books();
    setup.categories = store->categories();
    setup.clients = store->clients();
    setup.editQuotation = editQuotation;
    try {
        if (editQuotation) {
            if (!QDate::fromString(editQuotation->date.left(10), Qt::ISODate).isValid())
                throw AppException(QStringLiteral("Invalid date format: ") + editQuotation->date);
            setup.number = editQuotation->quotationNumber;
        } else {
            setup.number = co_await store->getNextQuotationNumber();
        }
    } catch (const std::exception &e) {
        if (self)
            SnackBar::error(this, QStringLiteral("خطأ في فتح نموذج عرض السعر: ") + failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    setup.openedAt = Clock::now();
    setup.beep = [self] {
        if (self)
            self->playBeep();
    };
    setup.readRows = SalesSpreadsheet::rowsReader();
    setup.writeTemplate = SalesSpreadsheet::templateWriter();
    auto *editor = new SalesDocumentEditor(this, store, std::move(setup));
    editor->open();
    editor->barcodeField()->setFocus();
}

QCoro::Task<void> QuotationPage::confirmConvertQuotation(PublishingQuotation quotation)
{
    QPointer<QuotationPage> self(this);
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("ConvertConfirmDialog"));
    dialog->setHeading(QStringLiteral("تحويل إلى فاتورة"));
    dialog->contentLayout()->addWidget(new QLabel(QStringLiteral("هل تريد تحويل عرض السعر هذا إلى فاتورة مبيعات رسمية؟"), dialog));
    auto *note = new QLabel(QStringLiteral("ملاحظة: هذه العملية ستؤثر على أرصدة الكتب في المخزن وحساب العميل."), dialog);
    note->setStyleSheet(QStringLiteral("color:#C62828;font-size:13px;"));
    note->setWordWrap(true);
    dialog->contentLayout()->addWidget(note);
    QPushButton *cancel = dialog->addAction(QStringLiteral("إلغاء"));
    QPushButton *go = dialog->addAction(QStringLiteral("تحويل الآن"), QStringLiteral("success"));
    go->setObjectName(QStringLiteral("ConvertNowButton"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(go, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await AppDialog::openAndWait(dialog);
    if (!self || result != QDialog::Accepted)
        co_return;
    co_await showInvoiceTypeDialog(quotation);
}

QCoro::Task<void> QuotationPage::showInvoiceTypeDialog(PublishingQuotation quotation)
{
    QPointer<QuotationPage> self(this);
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("InvoiceTypeDialog"));
    dialog->setHeading(QStringLiteral("اختر نوع الفاتورة"));
    dialog->titleLabel()->setAlignment(Qt::AlignCenter);
    auto *hint = new QLabel(QStringLiteral("يرجى تحديد طريقة السداد للفاتورة الجديدة:"), dialog);
    hint->setStyleSheet(QStringLiteral("color:#757575;font-size:13px;"));
    dialog->contentLayout()->addWidget(hint);
    struct Choice
    {
        QString label, icon, color, name;
        bool isCash;
        QString source;
    };
    const Choice choices[] = {
        {QStringLiteral("فاتورة آجلة (على الحساب)"), QStringLiteral("clock"), QStringLiteral("#EA580C"),
         QStringLiteral("CreditChoice"), false, QStringLiteral("bank")},
        {QStringLiteral("نقدي - إيداع بالبنك"), QStringLiteral("landmark"), QStringLiteral("#1976D2"),
         QStringLiteral("BankChoice"), true, QStringLiteral("bank")},
        {QStringLiteral("نقدي - دفع بالخزينة"), QStringLiteral("banknote"), QStringLiteral("#2E7D32"),
         QStringLiteral("TreasuryChoice"), true, QStringLiteral("treasury")},
    };
    auto chosen = std::make_shared<std::optional<Choice>>();
    for (const Choice &c : choices) {
        auto *button = new QPushButton(Theme::icon(c.icon, Theme::white, 20), c.label, dialog);
        button->setObjectName(c.name);
        button->setMinimumHeight(55);
        button->setAutoDefault(false);
        button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:12px;}").arg(c.color));
        connect(button, &QPushButton::clicked, dialog, [dialog, chosen, c] {
            *chosen = c;
            dialog->accept();
        });
        dialog->contentLayout()->addWidget(button);
    }
    const int result = co_await AppDialog::openAndWait(dialog);
    if (!self || result != QDialog::Accepted || !*chosen)
        co_return;
    co_await processConversion(quotation, (*chosen)->isCash, (*chosen)->source);
}

QCoro::Task<void> QuotationPage::processConversion(PublishingQuotation quotation, bool isCash, QString paymentSource)
{
    if (m_converting.contains(quotation.id))
        co_return;
    QPointer<QuotationPage> self(this);
    m_converting.insert(quotation.id);
    PublishingProvider *store = MyApp::instance()->publishingProvider();
    try {
        co_await store->convertQuotationToInvoice(quotation, isCash, paymentSource);
        if (self)
            SnackBar::success(this, QStringLiteral("تم تحويل عرض السعر إلى فاتورة ")
                                        + SalesDocuments::paymentWord(isCash, paymentSource) + QStringLiteral(" بنجاح"));
    } catch (const std::exception &e) {
        qDebug() << "Quotation conversion failed:" << failureText(e);
        if (self)
            SnackBar::error(this, QStringLiteral("خطأ في تحويل عرض السعر: ") + failureText(e));
    }
    if (self)
        m_converting.remove(quotation.id);
}
