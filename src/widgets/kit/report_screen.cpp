/*
 * Ties a screen frame to loading and printing. The frame's retry signal calls startLoad, runLoad
 * passes a fetch to the screen's own m_load, and attempt goes to NewestLoad without touching that
 * member.
 */
#include "widgets/kit/report_screen.h"

#include "platform/print/print_service.h"
#include "widgets/kit/action_runner.h"
#include "widgets/print_progress.h"

#include <QPointer>
#include <QToolButton>

ReportScreen::ReportScreen(const QString &title, Variant variant, QWidget *parent) : ScreenFrame(title, variant, parent)
{
    connect(this, &ScreenFrame::retryRequested, this, [this] { startLoad(); });
}

QCoro::Task<ReportScreen::LoadOutcome> ReportScreen::runLoad(Fetch fetch, QString failurePrefix)
{
    return m_load.run(std::move(fetch), std::move(failurePrefix));
}

QCoro::Task<std::optional<QString>> ReportScreen::attempt(Fetch fetch)
{
    return NewestLoad::attempt(std::move(fetch));
}

QCoro::Task<void> ReportScreen::printDocument(QToolButton *trigger, QString jobName, QString failurePrefix,
                                              MakePdf makePdf)
{
    // The work owns its PDF maker and job name, as it runs across suspensions. Printing waits for
    // the finished bytes, so an exception while making them means that nothing is sent to the
    // printer.
    ActionRunner::Work work = [makePdf = std::move(makePdf), jobName]() -> QCoro::Task<std::optional<QString>> {
        const QByteArray bytes = co_await PrintProgress::behindCard(makePdf);
        co_await PrintService::instance().printPdf(bytes, jobName);
        co_return std::nullopt;
    };
    ActionRunner::Options options{.triggers = {trigger}, .failurePrefix = std::move(failurePrefix)};
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
