#include "widgets/kit/report_screen.h"

#include "platform/print/print_service.h"
#include "services/error_text.h"
#include "widgets/kit/action_runner.h"

#include <QPointer>
#include <QToolButton>

ReportScreen::ReportScreen(const QString &title, Variant variant, QWidget *parent) : ScreenFrame(title, variant, parent)
{
    connect(this, &ScreenFrame::retryRequested, this, [this] { startLoad(); });
}

QCoro::Task<ReportScreen::LoadOutcome> ReportScreen::runLoad(Fetch fetch, QString failurePrefix)
{
    QPointer<ReportScreen> self(this);
    const quint64 load = ++m_loads;
    m_running = true;
    setLoadFailure({});
    setLoading(true);
    const std::optional<QString> failure = co_await attempt(std::move(fetch));
    if (!self) co_return LoadOutcome::Dropped;
    // Only the newest load shows what it found.
    if (load != m_loads) co_return LoadOutcome::Dropped;
    m_running = false;
    setLoading(false);
    if (failure) {
        setLoadFailure(failurePrefix + *failure);
        co_return LoadOutcome::Failed;
    }
    co_return LoadOutcome::Loaded;
}

QCoro::Task<std::optional<QString>> ReportScreen::attempt(Fetch fetch)
{
    try {
        co_await fetch();
    } catch (const std::exception &e) {
        co_return errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<void> ReportScreen::printDocument(QToolButton *trigger, QString jobName, QString failurePrefix,
                                              MakePdf makePdf)
{
    ActionRunner::Work work = [makePdf = std::move(makePdf), jobName]() -> QCoro::Task<std::optional<QString>> {
        const QByteArray bytes = co_await makePdf();
        co_await PrintService::instance().printPdf(bytes, jobName);
        co_return std::nullopt;
    };
    ActionRunner::Options options{.triggers = {trigger}, .failurePrefix = std::move(failurePrefix)};
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
