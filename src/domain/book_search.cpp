/*
 * Searches a fixed list of books held by the object. The constructor prepares lower-cased names
 * and authors in lists that run parallel to the books, so one index serves all three.
 */
#include "domain/book_search.h"

BookSearch::BookSearch(QList<PublishingBook> books) : m_books(std::move(books))
{
    m_names.reserve(m_books.size());
    m_authors.reserve(m_books.size());
    // Reads the member, because the parameter has already been moved from.
    for (const PublishingBook &book : m_books) {
        m_names.append(book.bookName.toLower());
        m_authors.append(book.authorName.toLower());
    }
}

const PublishingBook *BookSearch::byId(const QString &id) const
{
    // The returned pointer points into m_books, so it must not outlive this object or an
    // assignment to it.
    for (const PublishingBook &book : m_books)
        if (book.id == id) return &book;
    return nullptr;
}

QList<int> BookSearch::filter(const QString &q, const std::optional<QString> &categoryId) const
{
    QList<int> found;
    for (int i = 0; i < m_books.size(); ++i) {
        const PublishingBook &book = m_books.at(i);
        if (categoryId && book.categoryId != categoryId) continue;
        // q must already be lower-cased, as typedQuery() and categoryQuery() do.
        if (q.isEmpty() || m_names.at(i).contains(q) || m_authors.at(i).contains(q) || book.isbn.contains(q))
            found.append(i);
    }
    return found;
}

std::optional<int> BookSearch::findByBarcode(const QString &code) const
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    for (int i = 0; i < m_books.size(); ++i)
        if (m_books.at(i).isbn.trimmed() == wanted) return i;
    return std::nullopt;
}
