#include "services/xlsx/background_read.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace Xlsx {

QCoro::Task<void> inBackground(std::function<void()> work)
{
    // Shared with the pool's task, which may outlive this frame when the awaiting coroutine
    // is never resumed (the application closing).
    auto failure = std::make_shared<std::exception_ptr>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([work = std::move(work), failure, promise] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
        promise->finish();
    });
    co_await done;
    if (*failure) std::rethrow_exception(*failure);
}

} // namespace Xlsx
