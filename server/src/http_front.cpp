#include "http_front.h"

#include "http_session.h"
#include "session_sweep.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace pubserver {

namespace net = boost::asio;
using boost::system::error_code;

// Each I/O thread runs a context of its own, and each connection's handlers run on the one
// its socket was accepted onto: no strand, and a handler that completes at once runs on the
// same thread without waking another. A thread that accepts does so on the listening socket
// itself (a descriptor of its own for it), so that a new connection is served by the thread
// that took it: handing it to another cost a wake-up more per connection.
struct IoThread
{
    net::io_context io{1};
    net::executor_work_guard<net::io_context::executor_type> busy = net::make_work_guard(io);
    net::ip::tcp::acceptor acceptor{io};
    std::atomic<bool> accepting{false}; // the others than the first: its acceptor is open
    std::size_t open = 0; // connections it serves (under the front's lock)
    net::steady_timer retry{io};
    SessionSweep sweep{io}; // holds the thread's sessions: goes before its context
};

// The first thread accepts alone while it holds fewer connections than this: each thread
// listening wakes at every new connection, and one client opening a connection per request
// so woke an idle thread each time for nothing. Past it the others accept too.
constexpr std::size_t kAcceptAloneBelow = 4;

std::vector<std::unique_ptr<IoThread>> ioThreads(std::size_t n)
{
    std::vector<std::unique_ptr<IoThread>> threads;
    for (std::size_t i = 0; i < std::max<std::size_t>(1, n); ++i)
        threads.push_back(std::make_unique<IoThread>());
    return threads;
}

struct HttpFront::Impl
{
    explicit Impl(std::size_t threads) : io(ioThreads(threads)) {}
    std::vector<std::unique_ptr<IoThread>> io;
    net::ip::tcp protocol = net::ip::tcp::v4();
};

HttpFront::HttpFront(FrontLimits limits, FrontHooks hooks)
    : limits_(std::move(limits)), hooks_(std::move(hooks)),
      budgets_(limits_.heldAnswerBytes, limits_.maxAnswersPerAccount),
      pool_(WorkerPool::Shares{limits_.workers, limits_.maxWorkersPerAccount, limits_.maxWriters}),
      d(std::make_unique<Impl>(limits_.ioThreads))
{}

HttpFront::~HttpFront()
{
    stop();
    // The sessions still held by handlers go with the I/O context, before what they use.
    d.reset();
}

int HttpFront::listen(const std::string &address, int port)
{
    error_code ec;
    const auto ip = net::ip::make_address(address, ec);
    if (ec) return 0;
    const net::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    net::ip::tcp::acceptor &acceptor = d->io.front()->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server share the port.
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    // Each connection accepted takes these from the listening socket: two calls fewer each.
    if (!ec) acceptor.set_option(net::ip::tcp::no_delay(true), ec);
    if (!ec && limits_.sendBuffer > 0)
        acceptor.set_option(net::socket_base::send_buffer_size(int(limits_.sendBuffer)), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    // A burst of new connections (a client opening its parallel ones at once) overflowed a
    // short queue, and each connection dropped so waited a second to be tried again.
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return 0;
    const int bound = acceptor.local_endpoint(ec).port();
    if (ec) return 0;
    d->protocol = endpoint.protocol();
    accept(*d->io.front());
    for (auto &thread : d->io)
        threads_.emplace_back([&io = thread->io] { io.run(); });
    return bound;
}

void HttpFront::accept(IoThread &thread)
{
    thread.acceptor.async_accept([this, &thread](error_code ec, net::ip::tcp::socket socket) {
        if (stopping_ || ec == net::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors for a moment: tried again shortly.
            thread.retry.expires_after(std::chrono::milliseconds(10));
            thread.retry.async_wait([this, &thread](error_code e) {
                if (!e && !stopping_) accept(thread);
            });
            return;
        }
        auto session = std::make_shared<HttpSession>(*this, thread.sweep, std::move(socket));
        std::vector<std::shared_ptr<HttpSession>> closed;
        bool room = true;
        bool many = false;
        {
            std::lock_guard lock(mutex_);
            if (limits_.maxConnections > 0 && open_ >= limits_.maxConnections) {
                closed = makeRoom();
                room = !closed.empty();
            }
            ++open_;
            ++thread.open;
            sessions_[session.get()] = {session, &thread};
            many = d->io.front()->open >= kAcceptAloneBelow;
        }
        for (auto &session : closed)
            if (session) session->close();
        closed.clear();
        if (&thread == d->io.front().get()) {
            accept(thread);
            if (many)
                for (std::size_t i = 1; i < d->io.size(); ++i)
                    join(*d->io[i]);
        } else if (many) {
            accept(thread);
        } else {
            // Its descriptor closed, it is woken by no new connection.
            error_code e;
            thread.acceptor.close(e);
            thread.accepting = false;
        }
        // Last: a worker woken for its request finds this thread done, not still at work.
        session->start(room);
    });
}

void HttpFront::join(IoThread &thread)
{
    if (thread.accepting.exchange(true)) return;
    // Closed with the handler unless it is taken.
    auto fd = std::shared_ptr<int>(new int(::dup(d->io.front()->acceptor.native_handle())), [](int *fd) {
        if (*fd >= 0) ::close(*fd);
        delete fd;
    });
    net::post(thread.io, [this, &thread, fd] {
        error_code ec;
        if (*fd < 0 || stopping_) {
            thread.accepting = false;
            return;
        }
        thread.acceptor.assign(d->protocol, *fd, ec);
        if (ec) {
            thread.accepting = false;
            return;
        }
        *fd = -1;
        accept(thread);
    });
}

std::vector<std::shared_ptr<HttpSession>> HttpFront::makeRoom()
{
    // A session marks its own wait, with no lock; the waiting ones are looked for only here.
    // One look makes a few places at once (a 64th of the budget), so that a flood of new
    // connections does not walk every session at each one.
    std::map<std::string_view, std::size_t> waitingBy;
    for (const auto &[session, open] : sessions_)
        if (session->waitingSince() != 0) ++waitingBy[session->address()];
    const auto most = std::max_element(waitingBy.begin(), waitingBy.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    if (most == waitingBy.end()) return {};
    std::vector<std::pair<std::int64_t, HttpSession *>> oldest;
    for (const auto &[session, open] : sessions_)
        if (const auto since = session->waitingSince(); since != 0 && session->address() == most->first)
            oldest.emplace_back(since, session);
    const std::size_t n = std::min(oldest.size(), std::max<std::size_t>(1, limits_.maxConnections / 64));
    std::partial_sort(oldest.begin(), oldest.begin() + std::ptrdiff_t(n), oldest.end());
    std::vector<std::shared_ptr<HttpSession>> closed;
    for (std::size_t i = 0; i < n; ++i) {
        const auto it = sessions_.find(oldest[i].second);
        closed.push_back(it->second.session.lock());
        --it->second.thread->open;
        sessions_.erase(it);
        --open_;
    }
    return closed;
}

std::shared_ptr<void> HttpFront::bodySlot(const std::string &account, bool upload)
{
    std::lock_guard lock(mutex_);
    std::size_t &held = bodiesBy_[account];
    const std::size_t uploadsInAll =
        limits_.maxUploads > 0 ? limits_.maxUploads : std::max<std::size_t>(1, limits_.workers / 4);
    if (held >= limits_.maxBodiesPerAccount || (upload && uploads_ >= uploadsInAll)) {
        if (held == 0) bodiesBy_.erase(account);
        return nullptr;
    }
    ++held;
    if (upload) ++uploads_;
    return std::shared_ptr<void>(new char(0), [this, account, upload](void *slot) {
        delete static_cast<char *>(slot);
        std::lock_guard lock(mutex_);
        if (auto it = bodiesBy_.find(account); it != bodiesBy_.end() && --it->second == 0) bodiesBy_.erase(it);
        if (upload) --uploads_;
    });
}

void HttpFront::ended(HttpSession *session)
{
    std::lock_guard lock(mutex_);
    if (auto it = sessions_.find(session); it != sessions_.end()) {
        --it->second.thread->open;
        sessions_.erase(it);
        --open_;
    }
}

void HttpFront::stop()
{
    if (stopping_.exchange(true)) return;
    if (threads_.empty()) return;
    for (auto &thread : d->io)
        net::post(thread->io, [&thread = *thread] {
            error_code ec;
            thread.acceptor.close(ec);
            thread.retry.cancel();
            thread.sweep.stop();
        });
    std::vector<std::shared_ptr<HttpSession>> open;
    {
        std::lock_guard lock(mutex_);
        for (auto &[session, entry] : sessions_)
            if (auto s = entry.session.lock()) open.push_back(std::move(s));
    }
    for (auto &session : open)
        session->close();
    open.clear();
    pool_.stop();
    for (auto &thread : d->io) {
        thread->busy.reset();
        thread->io.stop();
    }
    for (std::thread &t : threads_)
        t.join();
    // Any its thread stopped before closing: the port is free once stopped.
    for (auto &thread : d->io) {
        error_code ec;
        thread->acceptor.close(ec);
    }
}

} // namespace pubserver
