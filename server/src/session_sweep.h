#pragma once
// The deadlines of one I/O thread's sessions, held by one timer: each tick walks them, and each
// session checks its own (the header's, the body's and its least rate, an idle wait, the
// answer's least rate, the drain after a last answer). A timer per session, set at each change
// of state, cost a system call each time and a wake-up for each wait it put away.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <list>
#include <memory>

namespace pubserver {

class HttpSession;

class SessionSweep
{
public:
    using Clock = std::chrono::steady_clock;
    // How late a deadline may be noticed.
    static constexpr std::chrono::milliseconds kTick{250};
    using Place = std::list<std::shared_ptr<HttpSession>>::iterator;

    explicit SessionSweep(boost::asio::io_context &io) : timer_(io) {}

    // On the thread's own context only. A session listed is held until it is taken out.
    Place add(std::shared_ptr<HttpSession> session);
    void remove(Place place);
    void stop();

private:
    void arm();

    boost::asio::steady_timer timer_;
    bool ticking_ = false;
    bool stopped_ = false;
    std::list<std::shared_ptr<HttpSession>> sessions_;
};

} // namespace pubserver
