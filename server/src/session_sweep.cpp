#include "session_sweep.h"

#include "http_session.h"

namespace pubserver {

SessionSweep::Place SessionSweep::add(std::shared_ptr<HttpSession> session)
{
    const Place place = sessions_.insert(sessions_.end(), std::move(session));
    if (!ticking_) arm();
    return place;
}

void SessionSweep::remove(Place place)
{
    sessions_.erase(place);
}

void SessionSweep::stop()
{
    stopped_ = true;
    timer_.cancel();
}

void SessionSweep::arm()
{
    if (stopped_) return;
    ticking_ = true;
    timer_.expires_after(kTick);
    timer_.async_wait([this](boost::system::error_code ec) {
        ticking_ = false;
        if (ec) return;
        const auto now = Clock::now();
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            // A session its check ends takes itself out; the next one stays.
            const std::shared_ptr<HttpSession> session = *it++;
            session->check(now);
        }
        // The timer stops with the thread's last session and starts again with its next.
        if (!sessions_.empty()) arm();
    });
}

} // namespace pubserver
