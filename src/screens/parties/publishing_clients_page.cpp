#include "screens/parties/publishing_clients_page.h"

PublishingClientsPage::PublishingClientsPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("بيانات العملاء"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PublishingClientsPage"));
}
