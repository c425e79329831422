#include "screens/purchases/purchase_return_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "domain/permission_catalogue.h"
#include "providers/user_provider.h"
#include "screens/purchases/purchase_editors.h"

#include <QPushButton>
#include <QVBoxLayout>

PurchaseReturnPage::PurchaseReturnPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("مرتجع مشتريات"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PurchaseReturnPage"));
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    m_addHolder = new QWidget(body);
    auto *holder = new QVBoxLayout(m_addHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_addHolder);
    layout->addStretch(1);
    setBody(body);
    connect(MyApp::instance()->userProvider(), &UserProvider::changed, this, &PurchaseReturnPage::rebuildAddButton);
    rebuildAddButton();
}

void PurchaseReturnPage::rebuildAddButton()
{
    const bool allowed = MyApp::instance()->userProvider()->hasPermission(QString::fromLatin1(Permissions::editInvoices));
    if (allowed == (m_add != nullptr))
        return;
    if (!allowed) {
        delete m_add;
        m_add = nullptr;
        return;
    }
    m_add = new QPushButton(Theme::icon(QStringLiteral("file-plus-2"), Theme::white),
                            QStringLiteral("فاتورة مرتجع مشتريات جديدة"), m_addHolder);
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setProperty("kind", QStringLiteral("primary"));
    m_add->setMinimumHeight(50);
    connect(m_add, &QPushButton::clicked, this, [this] { PurchaseEditors::showNewReturnDialog(this); });
    m_addHolder->layout()->addWidget(m_add);
}
