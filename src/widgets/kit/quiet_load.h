#pragma once
// A load whose failure the screen does not show: a reload it starts and does not await (a
// refresh button, a list it needs fresh), where the store keeps the failure and the frame's
// notice shows it with a retry; or a side list that keeps what it had when a read fails.
// The failure is written to the debug console, and never thrown into the event loop.
//
//   QuietLoad::reload(store, &PublishingProvider::fetchClients);
//   std::function<QCoro::Task<void>()> load = [self]() -> QCoro::Task<void> { ... };
//   co_await QuietLoad::run(std::move(load));
#include <QCoroTask>
#include <QPointer>
#include <functional>

namespace QuietLoad {

QCoro::Task<void> run(std::function<QCoro::Task<void>()> work);

// Reloads one list of `store`, when the store is still there; not awaited.
template <class Store> void reload(QPointer<Store> store, QCoro::Task<void> (Store::*fetch)())
{
    run([store, fetch]() -> QCoro::Task<void> {
        if (store) co_await (store.data()->*fetch)();
    });
}

} // namespace QuietLoad
