#pragma once
// How a screen runs a guarded action: ask the permission first (refusal dialog naming the
// action), keep the trigger disabled and a spinner shown while the request runs, then say
// how it went in a snack bar. Every screen's writes go through here, so that none forgets a step.
//
//   if (!ActionRunner::permit(this, Permissions::deleteClient, "حذف عميل")) co_return;
//   ...confirmation...
//   // The work is a named object: a capturing lambda made inside a co_await expression is a
//   // temporary that GCC 12 destroys before the frame is done with it.
//   ActionRunner::Work work = [store, id]() -> QCoro::Task<std::optional<QString>> {
//       co_await store->deletePublishingClient(id);
//       co_return std::nullopt;
//   };
//   ActionRunner::Options options{.triggers = {button}, .failurePrefix = QStringLiteral("خطأ في الحذف: ")};
//   co_await ActionRunner::run(this, std::move(options), std::move(work));
//
// A success text that depends on the answer: let the work keep the answer in a local of the
// calling coroutine and show it when run() answers Done (the screen is still there then).
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace ActionRunner {

// True when the logged-in user holds `key` (an empty key guards nothing); otherwise opens
// the refusal dialog "صلاحية محدودة" naming `label` and answers false.
bool permit(QWidget *context, const QString &key, const QString &label);

struct Options
{
    // Disabled while the work runs (those still there are enabled again after).
    QList<QPointer<QWidget>> triggers{};
    // Told true while the work runs and false after (for triggers that are not widgets,
    // such as a row's actions); empty for none.
    std::function<void(bool)> busy{};
    // Green snack bar after success; empty: none.
    QString successText{};
    // Red snack bar after a failure: this prefix and the failure's full text (a save of unknown
    // outcome gets its text alone).
    QString failurePrefix{};
    // Where the failure is shown instead of the red snack bar (an inline message, an alert,
    // a notice of another kind): told the same text; called only while `context` is there.
    std::function<void(const QString &text)> failed{};
};

enum class Outcome {
    Done, // the work succeeded
    Rejected, // the work answered a broken rule's message (shown in a red snack bar)
    Failed, // the work threw (shown with the failure prefix)
    Gone, // the screen closed while the work ran: nothing was shown
};

using Work = std::function<QCoro::Task<std::optional<QString>>()>;

// Takes away the red notice of an earlier try over `context`'s window, as a new try starts:
// it must not outlive the try and pass, as notices do, to the window behind a dialog that
// then closes saved.
void clearFailureNotice(QWidget *context);

// A spinner in the middle of `context`'s window while this lives (run() keeps one while the
// work runs; editors that save on their own keep one while the save waits): a disabled
// button alone does not tell that a request is still waiting. It shows after a moment, so
// that quick work does not flicker, and not where the window already shows a spinner of
// its own.
class WorkSpinner
{
public:
    explicit WorkSpinner(QWidget *context);
    ~WorkSpinner();
    WorkSpinner(const WorkSpinner &) = delete;
    WorkSpinner &operator=(const WorkSpinner &) = delete;

private:
    QPointer<QWidget> m_spinner;
};

// Runs `work` as described above. The snack bars appear only while `context` is still
// there.
QCoro::Task<Outcome> run(QWidget *context, Options options, Work work);

} // namespace ActionRunner
