#include "screens/catalogue/book_details_page.h"

BookDetailsPage::BookDetailsPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("تفاصيل كتاب"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("BookDetailsPage"));
}
