#include "screens/publishing/author_details_page.h"

AuthorDetailsPage::AuthorDetailsPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("تفاصيل مؤلف"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("AuthorDetailsPage"));
}
