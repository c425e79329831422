#include "screens/sales/packing_list_page.h"

PackingListPage::PackingListPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("كشوف التعبئة"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PackingListPage"));
}
