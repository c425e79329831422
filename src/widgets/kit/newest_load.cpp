#include "widgets/kit/newest_load.h"

#include "services/error_text.h"
#include "widgets/screen_frame.h"

NewestLoad::NewestLoad(ScreenFrame *frame) : m_frame(frame) {}

QCoro::Task<NewestLoad::Outcome> NewestLoad::run(Fetch fetch, QString failurePrefix)
{
    // This object lives in its screen: once the screen is gone, so is it.
    QPointer<ScreenFrame> frame(m_frame);
    const quint64 load = ++m_loads;
    m_running = true;
    frame->setLoadFailure({});
    frame->setLoading(true);
    const std::optional<QString> failure = co_await attempt(std::move(fetch));
    if (!frame) co_return Outcome::Dropped;
    // Only the newest load shows what it found.
    if (load != m_loads) co_return Outcome::Dropped;
    m_running = false;
    frame->setLoading(false);
    if (failure) {
        frame->setLoadFailure(failurePrefix + *failure);
        co_return Outcome::Failed;
    }
    co_return Outcome::Loaded;
}

QCoro::Task<std::optional<QString>> NewestLoad::attempt(Fetch fetch)
{
    try {
        co_await fetch();
    } catch (...) {
        co_return errorText(std::current_exception());
    }
    co_return std::nullopt;
}
