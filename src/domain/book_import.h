#pragma once
// The checking pass of a book import: every row is checked before anything is written, and
// each refusal names the sheet and the row of the file it was found in.
#include "domain/import_rows.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace BookImport {

// One accepted row: the book to save (no category or publisher identifier yet) and where
// it came from.
struct Pending
{
    PublishingBook book;
    QString sheet;
    int rowNumber = 0;
};

struct Checked
{
    QStringList errors; // in the order found; empty when every row passed
    QList<Pending> pending; // one per accepted row, in row order
};

// The identifier of a row's book, given the book as read from the row (identifier empty).
using IdFor = std::function<QString(const PublishingBook &book)>;
// Checks every row against the catalogue and the rows before it. `idFor` gives each row's
// book its identifier; a catalogue book under that same identifier is the row itself, saved
// by an earlier run of the same import, and does not refuse it.
Checked check(const QList<ImportRows::Row> &rows, const QList<PublishingBook> &catalogue, const IdFor &idFor);

// The existing category a book's category text names (trimmed names compared exactly), or
// none when one would be created.
std::optional<QString> categoryIdFor(const QString &category, const QList<BookCategory> &categories);
// The existing client (not supplier) whose trimmed company name equals the trimmed text, or
// none when one would be created.
std::optional<QString> publisherIdFor(const QString &publisher, const QList<PublishingClient> &clients);
// A publisher text made only of blanks counts as no publisher.
bool hasPublisher(const std::optional<QString> &publisher);

// Whether writing the pending books would create categories or publisher clients.
struct Creations
{
    bool categories = false;
    bool clients = false;
};
Creations creations(const QList<Pending> &pending, const QList<BookCategory> &categories,
                    const QList<PublishingClient> &clients);

// One line per pending book that would create a category or a publisher client the user
// may not add (named by its sheet and row), in row order.
QStringList rightsErrors(const QList<Pending> &pending, const QList<BookCategory> &categories,
                         const QList<PublishingClient> &clients, bool mayAddCategory, bool mayAddClient);

} // namespace BookImport
