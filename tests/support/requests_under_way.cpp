/*
 * Turns the event loop until three turns in a row see no request, or time runs out.
 */
#include "support/requests_under_way.h"

#include "services/api_transport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

namespace TestSupport {

bool letRequestsFinish(int limitMs)
{
    const QDeadlineTimer limit(limitMs);
    int quietTurns = 0;
    while (quietTurns < 3 && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() alone can leave objects passed to deleteLater() alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A request seen on any turn restarts the count.
        quietTurns = ApiTransport::requestsUnderWay() == 0 ? quietTurns + 1 : 0;
        if (quietTurns == 0) QThread::msleep(5);
    }
    return quietTurns >= 3;
}

} // namespace TestSupport
