#include "services/server_keys.h"

#include "models/document_keys.h"

#include <QHash>
#include <memory>

namespace {
// The documents' key table holds the renaming.
const QHash<QString, QString> &serverKeyNames()
{
    return DocumentKeys::renamings();
}

// Whether a key of the object is one the server spells otherwise. The objects of a list
// share a few sets of keys (a document's header, its lines): the answer is kept with the
// set's layout, which the thread recognises by comparing keys in place.
bool hasServerSpelling(const JsonRead::Layout &layout)
{
    if (!layout.serverSpelling) {
        const QHash<QString, QString> &names = serverKeyNames();
        bool any = false;
        for (const QString &key : layout.names())
            any = any || names.contains(key);
        layout.serverSpelling = any;
    }
    return *layout.serverSpelling;
}
} // namespace

bool ServerKeys::keysNeedRenaming(const JsonRead::Layout &layout)
{
    return hasServerSpelling(layout);
}

QJsonObject ServerKeys::normalizeKeys(const QJsonObject &source)
{
    // Answers mostly hold the application's spellings already: then the object itself is
    // handed on (shared, not copied), which spares rebuilding every record of a long list,
    // and its layout is remembered for the reader that reads it next.
    const std::shared_ptr<const JsonRead::Layout> layout = JsonRead::Layout::of(source, true);
    if (!hasServerSpelling(*layout)) return source;
    const QHash<QString, QString> &names = serverKeyNames();
    // QJsonObject keeps its keys sorted, so the server's order is already gone here. When a
    // key and its target spelling both arrive, the one that sorts later wins (for example
    // "clientid" over "clientId", but "multiplyBy" over "currencyrate").
    QJsonObject result;
    for (auto it = source.begin(); it != source.end(); ++it) {
        const QString key = names.value(it.key(), it.key());
        result.insert(key, it.value());
    }
    return result;
}
