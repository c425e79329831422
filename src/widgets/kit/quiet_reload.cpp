/*
 * Awaits work that the coroutine's frame owns, and ends normally after logging whatever it throws.
 */
#include "widgets/kit/quiet_reload.h"

#include "providers/load_failures.h"

namespace QuietReload {

QCoro::Task<void> run(std::function<QCoro::Task<void>()> work)
{
    try {
        co_await work();
    } catch (...) {
        logFailure(QStringLiteral("Reload failed: "), std::current_exception());
    }
}

} // namespace QuietReload
