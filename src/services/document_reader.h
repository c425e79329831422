#pragma once
// The one reader of a list of documents with lines, as the REST client decodes an answer
// (the load benchmark measures this same code).
#include "models/app_exception.h"
#include "models/json_read.h"
#include "models/json_scan.h"
#include "services/list_readers.h"
#include "services/server_keys.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace DocumentReader {

// One document: header and lines pass through the key normalisation, the lines are read
// first and handed to the document reader. A header without an "items" array fails; i is
// its place in the list.
template <typename Document, typename Line>
Document readOne(const QJsonObject &element, qsizetype i)
{
    // "items" is no key the renaming touches: it is read from the element as it came, and
    // the header is renamed just before its reader, which then knows its keys already.
    const QJsonValue items = element.value(QLatin1StringView("items"));
    if (!items.isArray())
        throw FormatException(QStringLiteral("Expected a JSON array under \"items\" of element %1").arg(i));
    const QJsonArray itemArray = items.toArray();
    QList<Line> lines;
    lines.reserve(itemArray.size());
    for (const QJsonObject &line : ListReaders::objectsOf(itemArray))
        lines.append(Line::fromMap(ServerKeys::normalizeKeys(line)));
    return Document::fromMap(ServerKeys::normalizeKeys(element), std::move(lines));
}

// Documents with lines (readOne each); one that cannot be read fails the whole list.
template <typename Document, typename Line>
QList<Document> read(const QJsonArray &array)
{
    const JsonRead::SharedTexts sharedTexts;
    QList<Document> documents;
    const QList<QJsonObject> elements = ListReaders::objectsOf(array);
    documents.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i)
        documents.append(readOne<Document, Line>(elements.at(i), i));
    return documents;
}

// The field under "items" of scanned object o, as its header's first read finds it; none when
// absent or null.
inline const JsonScan::Field *scannedItems(const JsonScan::Objects &objects, qsizetype o,
                                           const JsonRead::Record &header)
{
    const JsonRead::Record::Hit items = header.find("items");
    return items.present() ? &objects.field(o, items.index) : nullptr;
}

// The scanned objects under a list of objects (items.childCount >= 0), each by readLine.
template <typename Line, typename ReadLine>
QList<Line> scannedLines(const JsonScan::Field &items, ReadLine readLine)
{
    QList<Line> lines;
    lines.reserve(items.childCount);
    for (qsizetype c = items.firstChild; c < items.firstChild + items.childCount; ++c)
        lines.append(readLine(c));
    return lines;
}

// The same from scanned elements: records whose keys need no renaming are read from their
// fields, the others (and any element Qt parsed) as readOne reads them.
template <typename Document, typename Line>
QList<Document> read(const JsonScan::Objects &objects)
{
    const JsonRead::SharedTexts sharedTexts;
    QList<Document> documents;
    documents.reserve(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const qsizetype o = objects.element(i);
        if (!objects.scanned(o)) {
            documents.append(readOne<Document, Line>(objects.parsed(o), i));
            continue;
        }
        const JsonRead::Record header(objects, o);
        const JsonScan::Field *items = scannedItems(objects, o, header);
        if (!items || items->childCount < 0) {
            documents.append(readOne<Document, Line>(objects.parsed(o), i));
            continue;
        }
        QList<Line> lines = scannedLines<Line>(*items, [&objects](qsizetype c) {
            if (ServerKeys::keysNeedRenaming(objects.layout(c)))
                return Line::fromMap(ServerKeys::normalizeKeys(objects.parsed(c)));
            return Line::fromRecord(JsonRead::Record(objects, c));
        });
        if (ServerKeys::keysNeedRenaming(objects.layout(o)))
            documents.append(Document::fromMap(ServerKeys::normalizeKeys(objects.parsed(o)), std::move(lines)));
        else
            documents.append(Document::fromRecord(header, std::move(lines)));
    }
    return documents;
}

// A document whose lines may be absent, as the store keeps quotations and packing lists: no
// key renaming, "items" absent or null is no lines, and anything but a list of objects fails
// with `what` (the document's name) in the text.
template <typename Document, typename Line>
Document readStored(const QJsonObject &map, const char *what)
{
    QList<Line> lines;
    const QJsonValue items = map.value(QLatin1StringView("items"));
    if (!items.isUndefined() && !items.isNull()) {
        if (!items.isArray())
            throw FormatException(QStringLiteral("%1 \"items\" is not a list").arg(QLatin1String(what)));
        const QJsonArray array = items.toArray();
        lines.reserve(array.size());
        for (const QJsonValue &item : array) {
            if (!item.isObject())
                throw FormatException(QStringLiteral("%1 line is not an object").arg(QLatin1String(what)));
            lines.append(Line::fromMap(item.toObject()));
        }
    }
    return Document::fromMap(map, std::move(lines));
}

// readStored of each element, from a parsed array or from scanned elements, as
// ListReaders::readInPieces takes it.
template <typename Document, typename Line>
struct StoredReader
{
    const char *what;

    QList<Document> operator()(const QJsonArray &array) const
    {
        const JsonRead::SharedTexts sharedTexts;
        QList<Document> documents;
        const QList<QJsonObject> elements = ListReaders::objectsOf(array);
        documents.reserve(elements.size());
        for (const QJsonObject &element : elements)
            documents.append(readStored<Document, Line>(element, what));
        return documents;
    }

    QList<Document> operator()(const JsonScan::Objects &objects) const
    {
        const JsonRead::SharedTexts sharedTexts;
        QList<Document> documents;
        documents.reserve(objects.size());
        for (qsizetype i = 0; i < objects.size(); ++i) {
            const qsizetype o = objects.element(i);
            if (!objects.scanned(o)) {
                documents.append(readStored<Document, Line>(objects.parsed(o), what));
                continue;
            }
            const JsonRead::Record header(objects, o);
            const JsonScan::Field *items = scannedItems(objects, o, header);
            if (items && items->childCount < 0) {
                documents.append(readStored<Document, Line>(objects.parsed(o), what));
                continue;
            }
            QList<Line> lines;
            if (items) {
                lines = scannedLines<Line>(*items, [&objects](qsizetype c) {
                    return Line::fromRecord(JsonRead::Record(objects, c));
                });
            }
            documents.append(Document::fromRecord(header, std::move(lines)));
        }
        return documents;
    }
};

// read, as ListReaders::readInPieces takes it.
template <typename Document, typename Line>
struct Reader
{
    QList<Document> operator()(const QJsonArray &array) const { return read<Document, Line>(array); }
    QList<Document> operator()(const JsonScan::Objects &objects) const { return read<Document, Line>(objects); }
};

} // namespace DocumentReader
