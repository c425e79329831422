#include "screens/parties/publishing_client_treasury_page.h"

PublishingClientTreasuryPage::PublishingClientTreasuryPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("حسابات العملاء"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PublishingClientTreasuryPage"));
}
