#pragma once
// A screen's own load, of which only the newest counts: the frame's spinner shows while it
// runs and its failure shows in the frame's red notice; the answer of a load that a newer one
// overtook, or that ends after the screen went, is dropped. The report screens run theirs
// through ReportScreen::runLoad; a list screen that reads on its own keeps one of these.
//
//   NewestLoad::Fetch fetch = [store, rows]() -> QCoro::Task<void> { *rows = co_await store->rows(); };
//   if (co_await m_load.run(std::move(fetch), prefix) != NewestLoad::Outcome::Loaded || !self) co_return;
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class ScreenFrame;

class NewestLoad
{
public:
    using Fetch = std::function<QCoro::Task<void>()>;
    enum class Outcome {
        Loaded, // the fetch succeeded and this is the newest load: show its answer
        Failed, // the fetch threw; the notice shows it
        Dropped, // a newer load started, or the screen is gone: do nothing
    };

    explicit NewestLoad(ScreenFrame *frame);

    // Runs `fetch` as the newest load: the notice clears and the spinner shows while it runs.
    // A failure shows in the notice as `failurePrefix` and its full text. Name the fetch
    // before awaiting (a capturing lambda inside co_await breaks GCC 12).
    QCoro::Task<Outcome> run(Fetch fetch, QString failurePrefix = {});
    // True from the start of a load until the newest load ends.
    bool isRunning() const { return m_running; }

    // Runs `fetch` and answers its failure's full text, none when it succeeded, showing
    // nothing.
    static QCoro::Task<std::optional<QString>> attempt(Fetch fetch);

private:
    QPointer<ScreenFrame> m_frame;
    quint64 m_loads = 0;
    bool m_running = false;
};
