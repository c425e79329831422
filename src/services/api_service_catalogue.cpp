// Books, categories, clients and suppliers, and the movements on their accounts.
#include "services/api_service.h"
#include "services/list_readers.h"

// Sends a request whose answer holds nothing the caller needs: the task ends normally or carries
// the exception. The request is taken by value because callers pass a temporary and return at
// once; a reference would dangle after the first suspension.
QCoro::Task<void> ApiService::perform(ApiRequest request)
{
    co_await ApiTransport::send(std::move(request));
}

// The counterpart of perform() for requests that make a record, sent through CreateRetries instead
// of straight to the transport. It takes the request by value for the same reason and drops the
// answer too.
QCoro::Task<void> ApiService::create(ApiRequest request)
{
    co_await CreateRetries::send(std::move(request));
}

QCoro::Task<QList<PublishingBook>> ApiService::getBooks()
{
    return ListReaders::fetchList<PublishingBook>(ApiRequest::get("/books").failure("Failed to load books"));
}

QCoro::Task<ListAnswer<PublishingBook>> ApiService::getBooks(ListValidator held)
{
    // Must keep the path and text of the plain overload; only the validator and the ListAnswer
    // differ.
    return ListReaders::fetchListIf<PublishingBook>(ApiRequest::get("/books").failure("Failed to load books"),
                                                    std::move(held));
}

// Adds a new book. A book that already exists goes through updateBook, which names it in the path.
QCoro::Task<void> ApiService::saveBook(PublishingBook book)
{
    return create(ApiRequest::post("/books").body(book.toJson()).accept(201).failure("Failed to add book"));
}

QCoro::Task<void> ApiService::updateBook(PublishingBook book)
{
    // The id comes from the book, and the complete book is sent, so the caller passes the full
    // record and not a partial one.
    return perform(ApiRequest::put("/books/" + ApiTransport::pathSegment(book.id))
                       .body(book.toJson())
                       .failure("Failed to update book"));
}

QCoro::Task<void> ApiService::deleteBook(QString id)
{
    return perform(ApiRequest::del("/books/" + ApiTransport::pathSegment(id)).failure("Failed to delete book"));
}

// The changes are sent exactly as given; no price is worked out here. One request may touch many
// books, hence the long silence limit.
QCoro::Task<void> ApiService::bulkUpdateBookPrices(JsonWrite::Object changes)
{
    // The server names why it refused a rule (a price that would fall to zero or below).
    return perform(ApiRequest::put("/books/bulk-update-prices")
                       .silenceLimit(ApiTransport::kLongWorkSilenceMs)
                       .body(changes)
                       .failure("Failed to bulk update prices", FailureText::ServerError));
}

QCoro::Task<QList<BookCategory>> ApiService::getCategories()
{
    return ListReaders::fetchList<BookCategory>(
        ApiRequest::get("/books/categories").failure("Failed to load categories"));
}

QCoro::Task<ListAnswer<BookCategory>> ApiService::getCategories(ListValidator held)
{
    return ListReaders::fetchListIf<BookCategory>(
        ApiRequest::get("/books/categories").failure("Failed to load categories"), std::move(held));
}

QCoro::Task<void> ApiService::addCategory(BookCategory category)
{
    return create(
        ApiRequest::post("/books/categories").body(category.toJson()).accept(201).failure("Failed to add category"));
}

// Only the name is sent, so a category's other fields cannot be changed this way. The inline body
// is fine because this function never suspends.
QCoro::Task<void> ApiService::updateCategory(QString id, QString name)
{
    return perform(ApiRequest::put("/books/categories/" + ApiTransport::pathSegment(id))
                       .body(JsonWrite::Object{{"name", name}})
                       .failure("Failed to update category"));
}

QCoro::Task<void> ApiService::deleteCategory(QString id)
{
    return perform(
        ApiRequest::del("/books/categories/" + ApiTransport::pathSegment(id)).failure("Failed to delete category"));
}

// Clients and suppliers share one path and one record type, and the query alone tells them apart:
// true asks for "/clients?isSupplier=true".
QCoro::Task<QList<PublishingClient>> ApiService::getClients(bool isSupplier)
{
    // The parentheses matter: + binds tighter than ?:, so without them the joined text, not the
    // flag, would be the condition.
    const QString path = QStringLiteral("/clients?isSupplier=") + (isSupplier ? "true" : "false");
    return ListReaders::fetchList<PublishingClient>(ApiRequest::get(path).failure("Failed to load clients"));
}

QCoro::Task<ListAnswer<PublishingClient>> ApiService::getClients(bool isSupplier, ListValidator held)
{
    const QString path = QStringLiteral("/clients?isSupplier=") + (isSupplier ? "true" : "false");
    return ListReaders::fetchListIf<PublishingClient>(ApiRequest::get(path).failure("Failed to load clients"),
                                                      std::move(held));
}

// The path says nothing about client or supplier here, so that has to come from the record's own
// JSON.
QCoro::Task<void> ApiService::addClient(PublishingClient client)
{
    return create(ApiRequest::post("/clients").body(client.toJson()).accept(201).failure("Failed to add client"));
}

QCoro::Task<void> ApiService::updateClient(PublishingClient client)
{
    return perform(ApiRequest::put("/clients/" + ApiTransport::pathSegment(client.id))
                       .body(client.toJson())
                       .failure("Failed to update client"));
}

QCoro::Task<void> ApiService::deleteClient(QString id)
{
    return perform(ApiRequest::del("/clients/" + ApiTransport::pathSegment(id)).failure("Failed to delete client"));
}

QCoro::Task<QList<PublishingTransaction>> ApiService::getClientTransactions()
{
    // The request names no client, so the movements come as one list and a caller interested in
    // one account picks out its own.
    return ListReaders::fetchList<PublishingTransaction>(
        ApiRequest::get("/client-transactions").failure("Failed to load client transactions"));
}

QCoro::Task<ListAnswer<PublishingTransaction>> ApiService::getClientTransactions(ListValidator held)
{
    return ListReaders::fetchListIf<PublishingTransaction>(
        ApiRequest::get("/client-transactions").failure("Failed to load client transactions"), std::move(held));
}
