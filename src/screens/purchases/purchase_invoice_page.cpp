#include "screens/purchases/purchase_invoice_page.h"

#include "app/theme.h"
#include "screens/purchases/purchase_editors.h"

#include <QPushButton>
#include <QVBoxLayout>

PurchaseInvoicePage::PurchaseInvoicePage(QWidget *parent)
    : ScreenFrame(QStringLiteral("فاتورة مشتريات"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PurchaseInvoicePage"));
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    m_add = new QPushButton(Theme::icon(QStringLiteral("file-plus-2"), Theme::white), QStringLiteral("فاتورة مشتريات جديدة"),
                            body);
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setProperty("kind", QStringLiteral("primary"));
    m_add->setMinimumHeight(50);
    connect(m_add, &QPushButton::clicked, this, [this] { PurchaseEditors::showNewInvoiceDialog(this); });
    layout->addWidget(m_add);
    layout->addStretch(1);
    setBody(body);
}
