#include "screens/sales/sales_return_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "domain/clock.h"
#include "domain/permission_catalogue.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/sales/sales_return_editor.h"
#include "widgets/snack_bar.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

SalesReturnPage::SalesReturnPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("مرتجع مبيعات"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("SalesReturnPage"));
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    m_addHolder = new QWidget(body);
    auto *holder = new QVBoxLayout(m_addHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_addHolder);
    layout->addStretch(1);
    setBody(body);
    connect(MyApp::instance()->userProvider(), &UserProvider::changed, this, &SalesReturnPage::rebuildAddButton);
    rebuildAddButton();
}

void SalesReturnPage::rebuildAddButton()
{
    const bool allowed = MyApp::instance()->userProvider()->hasPermission(QString::fromLatin1(Permissions::editInvoices));
    if (allowed == (m_add != nullptr))
        return;
    if (!allowed) {
        delete m_add;
        m_add = nullptr;
        return;
    }
    m_add = new QPushButton(Theme::icon(QStringLiteral("file-plus-2"), Theme::white), QStringLiteral("فاتورة مرتجع جديدة"),
                            m_addHolder);
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setProperty("kind", QStringLiteral("primary"));
    m_add->setMinimumHeight(50);
    connect(m_add, &QPushButton::clicked, this, [this] { showNewReturnDialog(); });
    m_addHolder->layout()->addWidget(m_add);
}

QCoro::Task<void> SalesReturnPage::showNewReturnDialog()
{
    QPointer<SalesReturnPage> self(this);
    PublishingProvider *store = MyApp::instance()->publishingProvider();
    int number = 0;
    try {
        number = co_await store->getNextReturnNumber();
    } catch (const AppException &e) {
        if (self)
            SnackBar::error(this, QStringLiteral("خطأ في فتح نموذج المرتجع: ") + e.displayText());
        co_return;
    }
    if (!self)
        co_return;
    auto *editor = new SalesReturnEditor(this, store, number, store->salesInvoices(), Clock::now());
    editor->open();
}
