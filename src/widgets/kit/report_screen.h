#pragma once
// The frame of a report screen: it reads its figures (in a load of its own or from a store
// it follows), shows them, and prints them. The base keeps what every such screen needs
// the same way:
// - a load whose answer is dropped when a newer load started or the screen went, with the
//   frame's spinner while it runs and its failure in the frame's red notice, whose retry
//   starts the load again (`startLoad`);
// - a print through ActionRunner: the print button disabled while the document is made and
//   the print dialog is open, the failure in a red snack bar.
//
//   QCoro::Task<void> MyReport::load()
//   {
//       QPointer<MyReport> self(this);
//       auto rows = std::make_shared<QList<Row>>();
//       Fetch fetch = [store, rows]() -> QCoro::Task<void> { *rows = co_await store->rows(); };
//       if (co_await runLoad(std::move(fetch)) != LoadOutcome::Loaded || !self) co_return;
//       show(*rows);
//   }
#include "widgets/kit/newest_load.h"
#include "widgets/screen_frame.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QToolButton;

class ReportScreen : public ScreenFrame
{
    Q_OBJECT
public:
    ReportScreen(const QString &title, Variant variant, QWidget *parent = nullptr);

    using LoadOutcome = NewestLoad::Outcome;

protected:
    using Fetch = NewestLoad::Fetch;
    using MakePdf = std::function<QCoro::Task<QByteArray>()>;

    // The retry of the failure notice calls this; a screen that loads on its own starts its
    // load from it. A screen that follows a store (ScreenFrame::bindStore) leaves it empty:
    // the binding's retry loads the store again.
    virtual void startLoad() {}

    // Runs `fetch` as the screen's newest load: the notice clears and the spinner shows
    // while it runs. A failure shows in the notice as `failurePrefix` and its full text.
    // Name the fetch before awaiting (a capturing lambda inside co_await breaks GCC 12).
    QCoro::Task<LoadOutcome> runLoad(Fetch fetch, QString failurePrefix = {});
    // Runs `fetch` and answers its failure's full text, none when it succeeded, showing
    // nothing: for a screen that shows the failure of each of its parts in that part's place.
    static QCoro::Task<std::optional<QString>> attempt(Fetch fetch);
    // True from the start of a load until the newest load ends.
    bool isLoadRunning() const { return m_load.isRunning(); }

    // Makes the document and hands it to the print service under `jobName`; `trigger` is
    // disabled meanwhile, and a failure shows as a red snack bar `failurePrefix` + its text.
    QCoro::Task<void> printDocument(QToolButton *trigger, QString jobName, QString failurePrefix, MakePdf makePdf);

private:
    NewestLoad m_load{this};
};
