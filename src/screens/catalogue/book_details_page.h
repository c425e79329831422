#pragma once
// Screen "تفاصيل كتاب": finds books by name, author and ISBN as the user types, and shows
// the chosen book's card, copies per kind of document and movement history.
#include "screens/catalogue/book_lookup_page.h"

class QLineEdit;

class BookDetailsPage : public BookLookupPage
{
    Q_OBJECT
public:
    explicit BookDetailsPage(PublishingProvider *business, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *authorField() const { return m_author; }
    QLineEdit *isbnField() const { return m_isbn; }

protected:
    std::optional<QList<PublishingBook>> search() const override;
    QString subtitleOf(const PublishingBook &book) const override;
    QString stockChipOf(const PublishingBook &book) const override;
    bool hasText() const override;
    void clearFields() override;

private:
    QLineEdit *m_name;
    QLineEdit *m_author;
    QLineEdit *m_isbn;
};
