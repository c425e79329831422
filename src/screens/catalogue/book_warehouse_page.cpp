#include "screens/catalogue/book_warehouse_page.h"

BookWarehousePage::BookWarehousePage(QWidget *parent)
    : ScreenFrame(QStringLiteral("مخزن الكتب"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("BookWarehousePage"));
}
