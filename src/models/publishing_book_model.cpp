#include "models/publishing_book_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingBook PublishingBook::fromMap(const QJsonObject &map)
{
    PublishingBook book;
    book.id = requiredText(map, "id");
    book.categoryId = optionalSharedText(map, "categoryId");
    book.categoryName = optionalSharedText(map, "categoryName");
    book.bookName = sharedText(map, "bookName");
    book.authorName = sharedText(map, "authorName");
    book.publicationYear = sharedText(map, "publicationYear");
    book.price = real(map, "price");
    book.cost = real(map, "cost");
    book.depositNumber = text(map, "depositNumber");
    book.isbn = text(map, "isbn");
    book.publisherId = optionalSharedText(map, "publisherId");
    book.publisherName = optionalSharedText(map, "publisherName");
    book.quantity = integer(map, "quantity");
    book.coverPath = optionalText(map, "coverPath");
    return book;
}

QJsonObject PublishingBook::toMap() const
{
    return QJsonObject{
        {"id", id},
        {"categoryId", orNull(categoryId)},
        {"categoryName", orNull(categoryName)},
        {"bookName", bookName},
        {"authorName", authorName},
        {"publicationYear", publicationYear},
        {"price", price},
        {"cost", cost},
        {"depositNumber", depositNumber},
        {"isbn", isbn},
        {"publisherId", orNull(publisherId)},
        {"publisherName", orNull(publisherName)},
        {"quantity", quantity},
        {"coverPath", orNull(coverPath)},
    };
}

BookCategory BookCategory::fromMap(const QJsonObject &map)
{
    BookCategory category;
    category.id = requiredText(map, "id");
    category.name = text(map, "name");
    return category;
}

QJsonObject BookCategory::toMap() const
{
    return QJsonObject{{"id", id}, {"name", name}};
}
