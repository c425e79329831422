#include "screens/catalogue/author_details_page.h"

AuthorDetailsPage::AuthorDetailsPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("تفاصيل مؤلف"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("AuthorDetailsPage"));
}
