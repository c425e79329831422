#pragma once
// Runs the event loop until a QCoro task finishes and gives its result or rethrows its
// failure. QCoro 0.8's waitFor() never returns when the task throws; this one also fails
// after a time limit instead of hanging the test.
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace TestSupport {

class AwaitTimeout : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
template <typename T>
struct AwaitState
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};
struct Unit
{};

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop) state->loop->quit();
}

inline QCoro::Task<void> drive(QCoro::Task<void> task, std::shared_ptr<AwaitState<Unit>> state)
{
    try {
        co_await std::move(task);
        state->value.emplace();
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop) state->loop->quit();
}
} // namespace detail

template <typename T>
auto await(QCoro::Task<T> task, int timeoutMs = 20000)
{
    using Stored = std::conditional_t<std::is_void_v<T>, detail::Unit, T>;
    auto state = std::make_shared<detail::AwaitState<Stored>>();
    auto driver = detail::drive(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done) throw AwaitTimeout("task did not finish within " + std::to_string(timeoutMs) + " ms");
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (std::is_void_v<T>)
        return;
    else
        return std::move(*state->value);
}

// Runs an operation and drops its result, so that operations of any result type fit one
// std::function<QCoro::Task<void>()>.
template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace TestSupport
