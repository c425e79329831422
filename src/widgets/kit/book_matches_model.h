#pragma once
// The books matching an editor's search, as its result list (name, author and ISBN) or as
// its choice box (name and stock, with the author when asked) shows them. Filled with
// indexes into the editor's book list, so a keystroke replaces a list of integers, not
// widgets.
#include "domain/book_search.h"

#include <QAbstractListModel>

class BookMatchesModel : public QAbstractListModel
{
public:
    enum class Mode { List, Choice, ChoiceWithAuthor };
    BookMatchesModel(const BookSearch &books, Mode mode, QObject *parent);

    void setMatches(QList<int> matches);
    const QList<int> &matches() const { return m_matches; }
    // Marks the selected book in the list (none: empty id).
    void setSelectedBook(const QString &id);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Qt::UserRole: the book's index in the editor's list.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const BookSearch &m_books;
    Mode m_mode;
    QList<int> m_matches;
    QString m_selectedId;
};
