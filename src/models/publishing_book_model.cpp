/*
 * Converts catalogue books and their categories between server JSON and structs. For both types
 * fromMap wraps the map in a Record and calls fromRecord, while toMap reads back what toJson
 * built. A key therefore has to be changed in fromRecord and toJson together, or a value read
 * would not be sent back under the same name.
 */
#include "models/publishing_book_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;

PublishingBook PublishingBook::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingBook PublishingBook::fromRecord(const Record &record)
{
    PublishingBook book;
    book.id = requiredText(record, "id");
    // Category, author, year and publisher recur across many titles, so they are read as shared
    // texts; the deposit number and ISBN below belong to one title and are read as plain ones.
    book.categoryId = optionalSharedText(record, "categoryId");
    book.categoryName = optionalSharedText(record, "categoryName");
    book.bookName = sharedText(record, "bookName");
    book.authorName = sharedText(record, "authorName");
    book.publicationYear = sharedText(record, "publicationYear");
    book.price = real(record, "price");
    book.cost = real(record, "cost");
    book.depositNumber = text(record, "depositNumber");
    book.isbn = text(record, "isbn");
    book.publisherId = optionalSharedText(record, "publisherId");
    book.publisherName = optionalSharedText(record, "publisherName");
    book.quantity = integer(record, "quantity");
    // Stays none when there is no cover, apart from an empty path.
    book.coverPath = optionalText(record, "coverPath");
    return book;
}

JsonWrite::Object PublishingBook::toJson() const
{
    // The order of this list is the order of the keys sent.
    return JsonWrite::Object{
        {"id", id},
        {"categoryId", categoryId},
        {"categoryName", categoryName},
        {"bookName", bookName},
        {"authorName", authorName},
        {"publicationYear", publicationYear},
        {"price", price},
        {"cost", cost},
        {"depositNumber", depositNumber},
        {"isbn", isbn},
        {"publisherId", publisherId},
        {"publisherName", publisherName},
        {"quantity", quantity},
        {"coverPath", coverPath},
    };
}

BookCategory BookCategory::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

BookCategory BookCategory::fromRecord(const Record &record)
{
    BookCategory category;
    category.id = requiredText(record, "id");
    category.name = text(record, "name");
    return category;
}

JsonWrite::Object BookCategory::toJson() const
{
    return JsonWrite::Object{{"id", id}, {"name", name}};
}

QJsonObject PublishingBook::toMap() const
{
    return toJson().toMap();
}

QJsonObject BookCategory::toMap() const
{
    return toJson().toMap();
}
