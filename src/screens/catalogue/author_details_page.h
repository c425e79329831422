#pragma once
// Screen "تفاصيل مؤلف": lists the books whose author contains what the user types and shows
// any of them in the details panel of the book details screen.
#include "screens/catalogue/book_lookup_page.h"

class QLineEdit;

class AuthorDetailsPage : public BookLookupPage
{
    Q_OBJECT
public:
    explicit AuthorDetailsPage(PublishingProvider *business, QWidget *parent = nullptr);

    QLineEdit *authorField() const { return m_field; }

protected:
    std::optional<QList<PublishingBook>> search() const override;
    QString subtitleOf(const PublishingBook &book) const override;
    QString stockChipOf(const PublishingBook &book) const override;
    bool hasText() const override;
    void clearFields() override;

private:
    QLineEdit *m_field;
};
