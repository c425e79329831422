/*
 * Awaits the work, kept alive by value in the coroutine's own frame, and logs any exception.
 */
#include "widgets/kit/quiet_load.h"

#include "providers/load_failures.h"

namespace QuietLoad {

QCoro::Task<void> run(std::function<QCoro::Task<void>()> work)
{
    try {
        co_await work();
    } catch (...) {
        logFailure(QStringLiteral("Load failed: "), std::current_exception());
    }
}

} // namespace QuietLoad
