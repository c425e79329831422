#pragma once
// A reload a screen starts and does not await (a refresh button, a list it needs fresh):
// the store keeps its failure, which the frame's notice shows with a retry, so nothing is
// shown here; the failure is written to the debug console and never thrown into the event
// loop.
//
//   QuietReload::of(store, &PublishingProvider::fetchClients);
//   QuietReload::run([store]() -> QCoro::Task<void> { if (store) co_await store->init(); });
#include <QCoroTask>
#include <QPointer>
#include <functional>

namespace QuietReload {

QCoro::Task<void> run(std::function<QCoro::Task<void>()> work);

// Reloads one list of `store`, when the store is still there.
template <class Store> void of(QPointer<Store> store, QCoro::Task<void> (Store::*fetch)())
{
    run([store, fetch]() -> QCoro::Task<void> {
        if (store) co_await (store.data()->*fetch)();
    });
}

} // namespace QuietReload
