#pragma once
// Finding books in an editor: the search over name, author and ISBN within a category, and
// the barcode lookup. Lower-cased names are kept once, so a keystroke over 10,000 books is a
// scan of prepared texts, not a rebuild.
#include "models/publishing_book_model.h"

#include <QList>
#include <QString>
#include <optional>

class BookSearch
{
public:
    explicit BookSearch(QList<PublishingBook> books = {});

    const QList<PublishingBook> &books() const { return m_books; }
    const PublishingBook &at(int index) const { return m_books.at(index); }
    // The book with this id, or none.
    const PublishingBook *byId(const QString &id) const;

    // The search text as a search edit takes it: lower case, then trimmed.
    static QString typedQuery(const QString &text) { return text.toLower().trimmed(); }
    // As a category change takes it: lower case, blanks kept.
    static QString categoryQuery(const QString &text) { return text.toLower(); }

    // Indexes of the books, in list order, of the category (none: every category) that
    // match q: q empty, or the lower-cased name or author contains it, or the ISBN as
    // stored contains it.
    QList<int> filter(const QString &q, const std::optional<QString> &categoryId) const;

    // The first book whose trimmed ISBN equals the trimmed code (letter case counts); none
    // for a blank code or no match.
    std::optional<int> findByBarcode(const QString &code) const;

private:
    QList<PublishingBook> m_books;
    QList<QString> m_names; // lower-cased
    QList<QString> m_authors; // lower-cased
};
