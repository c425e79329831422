#include "screens/catalogue/publishing_statistics_page.h"

PublishingStatisticsPage::PublishingStatisticsPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("الإحصائيات والتقارير"), Variant::Statistics, parent)
{
    setObjectName(QStringLiteral("PublishingStatisticsPage"));
}
