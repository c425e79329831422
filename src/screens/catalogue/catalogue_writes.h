#pragma once
// Catalogue writes that nobody waits for, and the list read again after a refused one.
#include <QCoroTask>
#include <QPointer>

#include <functional>

class PublishingProvider;

namespace CatalogueWrites {

// Runs `work`; its failure stays on the store or in the log.
QCoro::Task<void> detached(std::function<QCoro::Task<void>()> work);

// Reads a list again after a refused write, so the screen shows what the server has; a
// failure of that read stays the store's own.
void reloadQuietly(QPointer<PublishingProvider> store, QCoro::Task<void> (PublishingProvider::*list)());

} // namespace CatalogueWrites
