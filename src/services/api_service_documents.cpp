// Commercial documents: sales invoices with the walk-in register, quotations, sales returns,
// packing lists, purchase invoices and purchase returns, with their next-number readers.
#include "services/api_service.h"
#include "services/document_reader.h"
#include "services/server_keys.h"

#include "models/json_read.h"
#include "services/list_readers.h"

#include <QJsonArray>

namespace {
// Next-number answers are small and the editors wait on them before opening.
constexpr int kNextNumberDeadlineMs = 10000;

// Keeps the order of the maps, so document lines are sent in the order the caller lists them. An
// empty list gives an empty array.
JsonWrite::Array arrayOf(const QList<JsonWrite::Object> &maps)
{
    JsonWrite::Array array;
    for (const JsonWrite::Object &map : maps)
        array.append(map);
    return array;
}

// The answer's objects, parsed on the thread pool: the interface goes on meanwhile.
QCoro::Task<QList<QJsonObject>> objectsInBackground(ApiResponse response)
{
    // The response is moved into the lambda, so the job owns the text it parses and does not
    // depend on this coroutine's parameter. std::function needs a callable that can be copied, so
    // ApiResponse has to stay copyable.
    std::function<QList<QJsonObject>()> parse = [response = std::move(response)] {
        return ListReaders::objectsOf(response.array());
    };
    // The job is handed over by move, and this coroutine waits for the finished list.
    co_return co_await ListReaders::inBackground(std::move(parse));
}

// A list of documents, read while it arrives (ListReaders::fetchList).
template <typename Document, typename Line>
QCoro::Task<QList<Document>> fetchDocuments(ApiRequest request)
{
    // The line type is a parameter of its own because the reader builds each document together
    // with its lines.
    return ListReaders::fetchList<Document>(std::move(request), DocumentReader::Reader<Document, Line>{});
}

// A list of stored documents, read while it arrives.
template <typename Document, typename Line>
QCoro::Task<QList<Document>> fetchStored(ApiRequest request, const char *what)
{
    // `what` is a bare pointer that the reader carries into a task outliving this call, so it must
    // point to text that lasts. The callers pass string literals.
    return ListReaders::fetchList<Document>(std::move(request), DocumentReader::StoredReader<Document, Line>{what});
}

// The validated twin of fetchDocuments. It uses the same reader, so a document is read alike
// whichever overload asked for it.
template <typename Document, typename Line>
QCoro::Task<ListAnswer<Document>> fetchDocumentsIf(ApiRequest request, ListValidator held)
{
    return ListReaders::fetchListIf<Document>(std::move(request), std::move(held),
                                              DocumentReader::Reader<Document, Line>{});
}

// The validated twin of fetchStored, with the same need for a lasting `what`.
template <typename Document, typename Line>
QCoro::Task<ListAnswer<Document>> fetchStoredIf(ApiRequest request, const char *what, ListValidator held)
{
    return ListReaders::fetchListIf<Document>(std::move(request), std::move(held),
                                              DocumentReader::StoredReader<Document, Line>{what});
}

// Writes each line with its parent's id, so the caller need not set it on the lines first. Three
// items saved under invoice "x" give three maps, each written with "x", in the same order.
template <typename Line>
QList<JsonWrite::Object> lineMaps(const QList<Line> &lines, const QString &parentId)
{
    QList<JsonWrite::Object> maps;
    maps.reserve(lines.size());
    for (const Line &line : lines)
        maps.append(line.toJson(parentId));
    return maps;
}
} // namespace

// Shared by the number readers below. Path and failure text are taken by value because the callers
// pass temporaries and the coroutine needs them after they return. The short deadline, 10,000 ms
// or ten seconds, makes a slow server fail the call instead of holding up an editor.
QCoro::Task<int> ApiService::nextNumber(QString path, QString failure)
{
    const ApiResponse r =
        co_await ApiTransport::send(ApiRequest::get(path).deadline(kNextNumberDeadlineMs).failure(failure));
    // The number is the answer's "nextNumber" field, so {"nextNumber": 41} gives 41.
    co_return ListReaders::intField(r.object(), QStringLiteral("nextNumber"));
}

// Gives documents and journal entries one shape: the header under a key that depends on the kind
// ("invoice", "quotation", "return", "packing", "entry") and the lines under "items". A document
// without lines still carries "items", as an empty array.
JsonWrite::Object ApiService::documentBody(const QString &documentKey, const JsonWrite::Object &header,
                                           const QList<JsonWrite::Object> &items)
{
    return JsonWrite::Object{{documentKey, header}, {QStringLiteral("items"), arrayOf(items)}};
}

// ---- sales invoices and the walk-in register ----

QCoro::Task<QList<PublishingSalesInvoice>> ApiService::getSalesInvoices()
{
    return fetchDocuments<PublishingSalesInvoice, PublishingSaleItem>(
        ApiRequest::get("/sales-invoices").failure("Failed to load sales invoices"));
}

// Tells a missing invoice from a failed request: no value for an empty id, a 404 or a 405, the
// invoice for a 200, and an ApiException for any other status.
QCoro::Task<std::optional<PublishingSalesInvoice>> ApiService::getSalesInvoice(QString id)
{
    // Answered on the spot, without asking the server, since an empty id names no invoice.
    if (id.isEmpty()) co_return std::nullopt;
    // Kept in a variable and passed to send without a move, because refusalText needs the request
    // again after the answer has come.
    ApiRequest request = ApiRequest::get("/sales-invoices/" + ApiTransport::pathSegment(id));
    // Accepting every status lets 404 and 405 come back as answers to look at instead of
    // exceptions. In return the status has to be checked by hand below.
    request.acceptAny().failure("Failed to load sales invoice");
    const ApiResponse r = co_await ApiTransport::send(request);
    // 405: a server that lists sales invoices but does not serve them one by one.
    if (r.status == 404 || r.status == 405) co_return std::nullopt;
    // With acceptAny set, this is the only check left for other statuses. A 500, for example,
    // would otherwise go on to be read as an invoice.
    if (r.status != 200) throw ApiException(ApiTransport::refusalText(request, r));
    co_return DocumentReader::readOne<PublishingSalesInvoice, PublishingSaleItem>(r.object(), 0);
}

QCoro::Task<int> ApiService::getNextSalesInvoiceNumber()
{
    // Both literals become QStrings owned by nextNumber's coroutine, so nothing here has to
    // outlive the call.
    return nextNumber("/sales-invoices/next-number", "Failed to get next invoice number");
}

// The invoice and its items come separately, and lineMaps ties them together by writing the
// invoice's id into each item's JSON. The invoice must therefore have its id before it is saved.
QCoro::Task<void> ApiService::saveSalesInvoice(PublishingSalesInvoice invoice, QList<PublishingSaleItem> items)
{
    // storedAt gives the path the new invoice will have, the same one getSalesInvoice reads and
    // deleteSalesInvoice deletes. It can be known before the server answers because the id comes
    // with the invoice.
    return create(ApiRequest::post("/sales-invoices")
                      .body(documentBody("invoice", invoice.toJson(), lineMaps(items, invoice.id)))
                      .accept(201)
                      .storedAt("/sales-invoices/" + ApiTransport::pathSegment(invoice.id))
                      .failure("Failed to save sales invoice"));
}

QCoro::Task<void> ApiService::deleteSalesInvoice(QString id)
{
    return perform(
        ApiRequest::del("/sales-invoices/" + ApiTransport::pathSegment(id)).failure("Failed to delete sales invoice"));
}

QCoro::Task<QList<QJsonObject>> ApiService::getPublicSalesRegister()
{
    // No failure text of its own is given, so the message rests on the HttpStatusBody kind.
    const ApiResponse r = co_await ApiTransport::send(
        ApiRequest::get("/sales-invoices/public-sales").failure(QString(), FailureText::HttpStatusBody));
    QList<QJsonObject> rows = ListReaders::objectsOf(r.array());
    // Taken by reference so that each row is replaced inside the list; a copy would be normalized
    // and thrown away. Callers then see one spelling of the keys in every row.
    for (QJsonObject &row : rows)
        row = ServerKeys::normalizeKeys(row);
    co_return rows;
}

// ---- quotations ----

QCoro::Task<QList<QJsonObject>> ApiService::getQuotations()
{
    // Not const, unlike most answers here: moving from a const response would silently copy it,
    // and with it the whole list's text.
    ApiResponse r = co_await ApiTransport::send(ApiRequest::get("/quotations").failure("Failed to load quotations"));
    co_return co_await objectsInBackground(std::move(r));
}

QCoro::Task<QList<PublishingQuotation>> ApiService::loadQuotations()
{
    // Reads the same path as getQuotations but gives typed quotations with their lines, where the
    // other gives plain JSON objects.
    return fetchStored<PublishingQuotation, PublishingQuotationItem>(
        ApiRequest::get("/quotations").failure("Failed to load quotations"), "Quotation");
}

QCoro::Task<int> ApiService::getNextQuotationNumber()
{
    return nextNumber("/quotations/next-number", "Failed to get next quotation number");
}

// Header and items arrive as finished JSON and are sent as they are. No parent id is written into
// the items, as lineMaps does for invoices, so the caller puts it there.
QCoro::Task<void> ApiService::saveQuotation(JsonWrite::Object quotation, QList<JsonWrite::Object> items)
{
    // The id for storedAt is read out of the header's "id" field, so that field must be filled in
    // before the call.
    return create(ApiRequest::post("/quotations")
                      .body(documentBody("quotation", quotation, items))
                      .accept(201)
                      .storedAt("/quotations/" + ApiTransport::pathSegment(quotation.value("id").toString()))
                      .failure("Failed to save quotation", FailureText::MessageStatusBody));
}

QCoro::Task<void> ApiService::updateQuotation(JsonWrite::Object quotation, QList<JsonWrite::Object> items)
{
    // The header is the sole source of the id, so path and body cannot disagree. All the items are
    // sent again with it.
    const QString id = quotation.value("id").toString();
    return perform(ApiRequest::put("/quotations/" + ApiTransport::pathSegment(id))
                       .body(documentBody("quotation", quotation, items))
                       .failure("Failed to update quotation"));
}

QCoro::Task<void> ApiService::deleteQuotation(QString id)
{
    return perform(
        ApiRequest::del("/quotations/" + ApiTransport::pathSegment(id)).failure("Failed to delete quotation"));
}

// Sends no body; the path alone says what to do. Id "q1" gives a PUT to "/quotations/q1/convert".
QCoro::Task<void> ApiService::markQuotationAsConverted(QString id)
{
    return perform(ApiRequest::put("/quotations/" + ApiTransport::pathSegment(id) + "/convert")
                       .failure("Failed to mark quotation as converted"));
}

// ---- sales returns ----

QCoro::Task<QList<PublishingSalesReturn>> ApiService::getSalesReturns()
{
    // The two types name the document and its line; they must stay the pair that the validated
    // overload further down uses.
    return fetchDocuments<PublishingSalesReturn, PublishingReturnItem>(
        ApiRequest::get("/sales-returns").failure("Failed to load sales returns"));
}

QCoro::Task<int> ApiService::getNextSalesReturnNumber()
{
    return nextNumber("/sales-returns/next-number", "Failed to get next return number");
}

QCoro::Task<void> ApiService::saveSalesReturn(PublishingSalesReturn salesReturn, QList<PublishingReturnItem> items)
{
    // Sales and purchase returns both use the key "return"; the path tells the server which one it
    // is. Each item is written with the return's id, which must be set beforehand.
    return create(ApiRequest::post("/sales-returns")
                      .body(documentBody("return", salesReturn.toJson(), lineMaps(items, salesReturn.id)))
                      .accept(201)
                      .storedAt("/sales-returns/" + ApiTransport::pathSegment(salesReturn.id))
                      .failure("Failed to save sales return", FailureText::MessageBody));
}

QCoro::Task<void> ApiService::deleteSalesReturn(QString id)
{
    return perform(ApiRequest::del("/sales-returns/" + ApiTransport::pathSegment(id))
                       .failure("Failed to delete sales return", FailureText::MessageBody));
}

// ---- packing lists ----

QCoro::Task<QList<QJsonObject>> ApiService::getPackingLists()
{
    // Left non-const so that the response can be moved to the background job, as in getQuotations.
    ApiResponse r =
        co_await ApiTransport::send(ApiRequest::get("/packing-lists").failure("Failed to load packing lists"));
    co_return co_await objectsInBackground(std::move(r));
}

QCoro::Task<QList<PackingList>> ApiService::loadPackingLists()
{
    // The typed reading of the path that getPackingLists returns as plain objects; a change of
    // path concerns both, and the validated overload too.
    return fetchStored<PackingList, PackingListItem>(
        ApiRequest::get("/packing-lists").failure("Failed to load packing lists"), "Packing list");
}

QCoro::Task<int> ApiService::getNextPackingNumber()
{
    return nextNumber("/packing-lists/next-number", "Failed to get next packing number");
}

QCoro::Task<void> ApiService::savePackingList(JsonWrite::Object packing, QList<JsonWrite::Object> items)
{
    // Like a quotation, the packing list comes as ready JSON, its id read from "id" and its items
    // sent unchanged.
    return create(ApiRequest::post("/packing-lists")
                      .body(documentBody("packing", packing, items))
                      .accept(201)
                      .storedAt("/packing-lists/" + ApiTransport::pathSegment(packing.value("id").toString()))
                      .failure("Failed to save packing list", FailureText::MessageStatusBody));
}

QCoro::Task<void> ApiService::deletePackingList(QString id)
{
    return perform(
        ApiRequest::del("/packing-lists/" + ApiTransport::pathSegment(id)).failure("Failed to delete packing list"));
}

// ---- purchase invoices ----

QCoro::Task<QList<PublishingPurchaseInvoice>> ApiService::getPurchaseInvoices()
{
    return fetchDocuments<PublishingPurchaseInvoice, PublishingPurchaseItem>(
        ApiRequest::get("/purchase-invoices").failure("Failed to load purchase invoices"));
}

QCoro::Task<int> ApiService::getNextPurchaseInvoiceNumber()
{
    return nextNumber("/purchase-invoices/next-number", "Failed to get next purchase invoice number");
}

QCoro::Task<void> ApiService::savePurchaseInvoice(PublishingPurchaseInvoice invoice,
                                                  QList<PublishingPurchaseItem> items)
{
    // Uses the same "invoice" key as a sales invoice, with the path making the difference. The
    // invoice's id serves twice, in the lines and in storedAt, so it has to be set before the
    // call.
    return create(ApiRequest::post("/purchase-invoices")
                      .body(documentBody("invoice", invoice.toJson(), lineMaps(items, invoice.id)))
                      .accept(201)
                      .storedAt("/purchase-invoices/" + ApiTransport::pathSegment(invoice.id))
                      .failure("Failed to save purchase invoice", FailureText::MessageBody));
}

QCoro::Task<void> ApiService::deletePurchaseInvoice(QString id)
{
    return perform(ApiRequest::del("/purchase-invoices/" + ApiTransport::pathSegment(id))
                       .failure("Failed to delete purchase invoice", FailureText::MessageBody));
}

// ---- purchase returns ----

QCoro::Task<QList<PublishingPurchaseReturn>> ApiService::getPurchaseReturns()
{
    return fetchDocuments<PublishingPurchaseReturn, PublishingPurchaseReturnItem>(
        ApiRequest::get("/purchase-returns").failure("Failed to load purchase returns"));
}

QCoro::Task<int> ApiService::getNextPurchaseReturnNumber()
{
    return nextNumber("/purchase-returns/next-number", "Failed to get next purchase return number");
}

QCoro::Task<void> ApiService::savePurchaseReturn(PublishingPurchaseReturn purchaseReturn,
                                                 QList<PublishingPurchaseReturnItem> items)
{
    // Built like saveSalesReturn, with the purchase types and path. The items take the id of
    // purchaseReturn, whatever parent they had before.
    return create(ApiRequest::post("/purchase-returns")
                      .body(documentBody("return", purchaseReturn.toJson(), lineMaps(items, purchaseReturn.id)))
                      .accept(201)
                      .storedAt("/purchase-returns/" + ApiTransport::pathSegment(purchaseReturn.id))
                      .failure("Failed to save purchase return", FailureText::MessageBody));
}

QCoro::Task<void> ApiService::deletePurchaseReturn(QString id)
{
    return perform(ApiRequest::del("/purchase-returns/" + ApiTransport::pathSegment(id))
                       .failure("Failed to delete purchase return", FailureText::MessageBody));
}

// From here on come the validated overloads of the readers above. Each repeats its plain twin's
// path, failure text and pair of types, so the two must be changed together.
QCoro::Task<ListAnswer<PublishingSalesInvoice>> ApiService::getSalesInvoices(ListValidator held)
{
    return fetchDocumentsIf<PublishingSalesInvoice, PublishingSaleItem>(
        ApiRequest::get("/sales-invoices").failure("Failed to load sales invoices"), std::move(held));
}

QCoro::Task<ListAnswer<PublishingSalesReturn>> ApiService::getSalesReturns(ListValidator held)
{
    return fetchDocumentsIf<PublishingSalesReturn, PublishingReturnItem>(
        ApiRequest::get("/sales-returns").failure("Failed to load sales returns"), std::move(held));
}

QCoro::Task<ListAnswer<PublishingPurchaseInvoice>> ApiService::getPurchaseInvoices(ListValidator held)
{
    return fetchDocumentsIf<PublishingPurchaseInvoice, PublishingPurchaseItem>(
        ApiRequest::get("/purchase-invoices").failure("Failed to load purchase invoices"), std::move(held));
}

QCoro::Task<ListAnswer<PublishingPurchaseReturn>> ApiService::getPurchaseReturns(ListValidator held)
{
    return fetchDocumentsIf<PublishingPurchaseReturn, PublishingPurchaseReturnItem>(
        ApiRequest::get("/purchase-returns").failure("Failed to load purchase returns"), std::move(held));
}

// Passes the same "Quotation" text to the reader as the plain overload. There is no validated form
// of getQuotations, whose plain objects are fetched in full on each call.
QCoro::Task<ListAnswer<PublishingQuotation>> ApiService::loadQuotations(ListValidator held)
{
    return fetchStoredIf<PublishingQuotation, PublishingQuotationItem>(
        ApiRequest::get("/quotations").failure("Failed to load quotations"), "Quotation", std::move(held));
}

// Moves the caller's validator along, so a caller that still needs it after the call keeps a copy
// of its own.
QCoro::Task<ListAnswer<PackingList>> ApiService::loadPackingLists(ListValidator held)
{
    return fetchStoredIf<PackingList, PackingListItem>(
        ApiRequest::get("/packing-lists").failure("Failed to load packing lists"), "Packing list", std::move(held));
}
