/*
 * Runs coroutines that no caller waits for and logs what they throw; reading a list again takes
 * the same path.
 */
#include "screens/catalogue/catalogue_writes.h"

#include "providers/load_failures.h"
#include "providers/publishing_provider.h"

namespace CatalogueWrites {

// `work` is taken by value, so its captures live until the coroutine ends.
QCoro::Task<void> detached(std::function<QCoro::Task<void>()> work)
{
    try {
        co_await work();
    } catch (...) {
        logFailure(QStringLiteral("Catalogue write failed: "), std::current_exception());
    }
}

void reloadQuietly(QPointer<PublishingProvider> store, QCoro::Task<void> (PublishingProvider::*list)())
{
    detached([store, list]() -> QCoro::Task<void> {
        if (store) co_await (store.data()->*list)();
    });
}

} // namespace CatalogueWrites
