/*
 * Serves the rows of a result list by looking each one up in the caller's book list at the moment
 * a view asks, so no book is kept here and that list must outlive the model. New matches reset all
 * the rows, while a new selection only asks for a repaint. The mode set at construction decides
 * both the text and whether the selection shows at all.
 */
#include "widgets/kit/book_matches_model.h"

#include "widgets/theme.h"

BookMatchesModel::BookMatchesModel(const BookSearch &books, Mode mode, QObject *parent)
    : QAbstractListModel(parent), m_books(books), m_mode(mode)
{}

void BookMatchesModel::setMatches(QList<int> matches)
{
    beginResetModel();
    m_matches = std::move(matches);
    endResetModel();
}

void BookMatchesModel::setSelectedBook(const QString &id)
{
    m_selectedId = id;
    // With no matches the last row would be -1, so nothing is sent. Otherwise the full range is
    // repainted, because the rows that lose and gain the mark are not looked up: 5 matches repaint
    // rows 0 to 4.
    if (!m_matches.isEmpty())
        emit dataChanged(index(0), index(int(m_matches.size()) - 1), {Qt::BackgroundRole, Qt::DecorationRole});
}

int BookMatchesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariant BookMatchesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_matches.size()) return {};
    const PublishingBook &book = m_books.at(m_matches.at(index.row()));
    const bool selected = book.id == m_selectedId;
    const QString stock = QStringLiteral(" (متاح: ") + QString::number(book.quantity) + QLatin1Char(')');
    switch (role) {
    case Qt::DisplayRole:
        switch (m_mode) {
        case Mode::Choice: return book.bookName + stock;
        case Mode::ChoiceWithAuthor: return book.bookName + QStringLiteral(" - ") + book.authorName + stock;
        case Mode::List:
            return book.bookName + QLatin1Char('\n') + book.authorName + QStringLiteral(" | ISBN: ") + book.isbn;
        }
        return {};
    // The choice modes answer an empty variant, which leaves the view its own background.
    case Qt::BackgroundRole: return (m_mode == Mode::List && selected) ? QVariant(Theme::successLight) : QVariant();
    case Qt::DecorationRole:
        return (m_mode == Mode::List && selected)
                   ? QVariant(Theme::icon(QStringLiteral("circle-check"), Theme::success, 18))
                   : QVariant();
    case Qt::UserRole: return m_matches.at(index.row());
    default: return {};
    }
}
