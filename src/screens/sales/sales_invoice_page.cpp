#include "screens/sales/sales_invoice_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "build_config.h"
#include "domain/clock.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_spreadsheet.h"
#include "widgets/snack_bar.h"

#include <QAudioDevice>
#include <QDebug>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

SalesInvoicePage::SalesInvoicePage(QWidget *parent)
    : ScreenFrame(QStringLiteral("فاتورة مبيعات"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("SalesInvoicePage"));
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    m_add = new QPushButton(Theme::icon(QStringLiteral("file-plus-2"), Theme::white), QStringLiteral("فاتورة جديدة"), body);
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setProperty("kind", QStringLiteral("primary"));
    m_add->setMinimumHeight(50);
    connect(m_add, &QPushButton::clicked, this, [this] { showNewInvoiceDialog(); });
    layout->addWidget(m_add);
    layout->addStretch(1);
    setBody(body);
    m_beep = new QSoundEffect(this);
    m_beep->setSource(QUrl(QString::fromUtf8(BuildConfig::scanBeepUrl)));
}

void SalesInvoicePage::playBeep()
{
    // Without an audio output the clip is not started at all.
    if (QMediaDevices::audioOutputs().isEmpty() || m_beep->status() == QSoundEffect::Error) {
        if (m_beep->status() == QSoundEffect::Error)
            qDebug() << "Error playing beep:" << m_beep->source().toString();
        return;
    }
    m_beep->play();
}

QCoro::Task<void> SalesInvoicePage::showNewInvoiceDialog()
{
    QPointer<SalesInvoicePage> self(this);
    PublishingProvider *store = MyApp::instance()->publishingProvider();
    SalesDocumentEditor::Setup setup;
    setup.kind = SalesDocumentEditor::Kind::SalesInvoice;
    setup.books = store->books();
    setup.categories = store->categories();
    setup.clients = store->clients();
    try {
        setup.number = co_await store->getNextInvoiceNumber();
    } catch (const AppException &e) {
        if (self)
            SnackBar::error(this, QStringLiteral("خطأ في فتح نموذج الفاتورة: ") + e.displayText());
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
