#pragma once
// The checks a book or a party passes before it is sent: required fields and the
// same-name rules, against the list as the caller holds it now.
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"

#include <QList>
#include <QString>
#include <optional>

namespace RecordRules {

// The message of the first broken rule, or none: name, author, a price above zero, a
// category (identifier or name), then a name or an ISBN already held by another book of
// `books` (names trimmed and in lower case; an ISBN "-" or empty is never taken). With
// `isUpdate`, books with the book's own identifier do not count.
std::optional<QString> validateBook(const PublishingBook &book, const QList<PublishingBook> &books,
                                    bool isUpdate = false);

// The refusal when `sameKind` (the clients, or the suppliers when `isSupplier`) already
// holds the company name, trimmed and in lower case; the record `excludeId` does not
// count. A client and a supplier may share a name.
std::optional<QString> validateClient(const QString &companyName, bool isSupplier,
                                      const QList<PublishingClient> &sameKind,
                                      const std::optional<QString> &excludeId = std::nullopt);

} // namespace RecordRules
