#pragma once
// The one reader of a list of documents with lines, as the REST client decodes an answer
// (the load benchmark measures this same code).
#include "models/app_exception.h"
#include "models/json_read.h"
#include "services/api_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace DocumentReader {

// Documents with lines: header and lines pass through the key normalisation, the lines are
// read first and handed to the document reader. A header without an "items" array fails
// the whole list.
template <typename Document, typename Line>
QList<Document> read(const QJsonArray &array)
{
    const JsonRead::SharedTexts sharedTexts;
    QList<Document> documents;
    const QList<QJsonObject> elements = ApiClient::objectsOf(array);
    documents.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        // "items" is no key the renaming touches: it is read from the element as it came, and
        // the header is renamed just before its reader, which then knows its keys already.
        const QJsonObject &element = elements.at(i);
        const QJsonValue items = element.value(QLatin1StringView("items"));
        if (!items.isArray())
            throw FormatException(QStringLiteral("Expected a JSON array under \"items\" of element %1").arg(i));
        const QJsonArray itemArray = items.toArray();
        QList<Line> lines;
        lines.reserve(itemArray.size());
        for (const QJsonObject &line : ApiClient::objectsOf(itemArray))
            lines.append(Line::fromMap(ApiClient::normalizeKeys(line)));
        documents.append(Document::fromMap(ApiClient::normalizeKeys(element), std::move(lines)));
    }
    return documents;
}

} // namespace DocumentReader
