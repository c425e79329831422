#include "screens/admin/publishing_settings_page.h"

PublishingSettingsPage::PublishingSettingsPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("الإعدادات"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PublishingSettingsPage"));
}
