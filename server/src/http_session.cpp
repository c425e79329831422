#include "http_session.h"

#include "http_front.h"

#include <boost/asio/post.hpp>

#include <algorithm>

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace pubserver {

namespace net = boost::asio;
using namespace std::chrono_literals;

namespace {
// What a connection ended by the server may still send is read and dropped for this long, so
// that its last answer is not lost to a reset.
constexpr auto kDrain = 1s;
} // namespace

std::size_t HttpSession::unsentBytes()
{
    int n = 0;
    return ::ioctl(socket_.native_handle(), SIOCOUTQ, &n) == 0 && n > 0 ? std::size_t(n) : 0;
}

HttpSession::HttpSession(HttpFront &front, SessionSweep &sweep, Socket socket)
    : front_(front), sweep_(sweep), socket_(std::move(socket))
{
    error_code ec;
    const auto peer = socket_.remote_endpoint(ec);
    if (!ec) address_ = peer.address().to_string();
}

HttpSession::~HttpSession()
{
    front_.ended(this);
}

void HttpSession::start(bool room)
{
    // No delay and the send buffer come from the listening socket.
    swept_ = sweep_.add(shared_from_this());
    if (!room) return refuse(503, std::string(kBusyText), true);
    // The first request's header is due within the header time of the connection's start.
    deadline_ = Clock::now() + front_.limits().headerTimeout;
    // Its bytes are mostly here by now: read at once, not after a round through the reactor.
    error_code ec;
    socket_.non_blocking(true, ec);
    if (!ec) {
        const std::size_t n = socket_.read_some(buffer_.prepare(kReadSize), ec);
        if (!ec) buffer_.commit(n);
        if (ec && ec != net::error::would_block) return shut();
    }
    readHead();
}

void HttpSession::close()
{
    net::post(socket_.get_executor(), [self = shared_from_this()] { self->shut(); });
}

void HttpSession::setWaiting(bool waiting)
{
    if (!waiting) return waitingSince_.store(0, std::memory_order_relaxed);
    // Since the first moment of the wait; never 0.
    std::int64_t none = 0;
    const std::int64_t now = std::max<std::int64_t>(1, Clock::now().time_since_epoch().count());
    waitingSince_.compare_exchange_strong(none, now, std::memory_order_relaxed);
}

void HttpSession::check(Clock::time_point now)
{
    const FrontLimits &limits = front_.limits();
    // Of the least rate: what should have gone through by now, after the grace.
    auto behind = [&](std::size_t done) {
        if (limits.minTransferRate == 0) return false;
        const auto spent = now - phaseStart_ - waited_ - limits.slowTransferGrace;
        if (spent <= Clock::duration::zero()) return false;
        return double(done) < double(limits.minTransferRate) * std::chrono::duration<double>(spent).count();
    };
    switch (phase_) {
    case Phase::Idle:
    case Phase::Head:
    case Phase::Closing:
        if (now >= deadline_) shut();
        return;
    case Phase::Body: {
        const auto length = parser_->content_length();
        const bool larger = moved_ > 0 && length && *length > limits.judgedBodyBytes;
        if (now >= deadline_ || now - lastByte_ >= limits.ioTimeout || (larger && behind(moved_))) bodyBroken(true);
        return;
    }
    case Phase::Answer: {
        if (workerSince_) return;
        // What the client has taken: what was written less what still waits in the socket.
        const std::size_t written = moved_ + inFlight_;
        if (behind(written - std::min(written, unsentBytes()))) shut();
        return;
    }
    case Phase::Worker:
        if (worker_.load(std::memory_order_acquire) == kWorkerDone) sentAll();
        return;
    case Phase::Closed: return;
    }
}

void HttpSession::dispatch()
{
    const FrontLimits &limits = front_.limits();
    phase_ = Phase::Worker;
    setWaiting(false);
    const bool writes = !account_.empty() && request_->method != "GET" && request_->method != "HEAD";
    // The next request is read while this one is answered, so that no word of the worker's is
    // needed once it has written the whole answer; a next one already here waits for the word.
    // A client that asked to end and sent nothing more is not waited for: the worker closes the
    // connection after a whole answer (the session learns of it at its next check).
    Framing framing = framing_;
    framing.closeAfter = framing.closeAfter && buffer_.size() == 0;
    const bool readOn = !framing.end && buffer_.size() == 0;
    worker_.store(readOn || framing.closeAfter ? kWorking : kSessionWaits, std::memory_order_relaxed);
    if (framing.closeAfter) {
        parser_.reset();
        buffer_ = {};
    }
    // What the request holds goes with it to its worker, and back once it has answered.
    auto self = shared_from_this();
    auto work = [self, request = std::move(request_), charge = std::move(charge_), slot = std::move(bodySlot_),
                 whose = who(),
                 framing](WorkerPool::Turn turn) { self->work(std::move(turn), request, charge, whose, framing); };
    // The worker is woken last, with nothing left for this thread to do but wait.
    if (readOn) readMore();
    front_.pool().submit(account_, writes, limits.ioTimeout, std::move(work), [self] {
        net::post(self->socket_.get_executor(),
                  [self] { self->refuse(503, std::string(kBusyText), self->framing_.end); });
    });
}

void HttpSession::sentAll()
{
    if (phase_ != Phase::Worker) return;
    worker_.store(kSessionWaits, std::memory_order_relaxed);
    framing_.end = doneEnd_;
    if (doneClosed_) return shut();
    answered(doneAt_);
}

void HttpSession::answered(Clock::time_point at)
{
    spool_.reset();
    charge_.reset();
    piece_ = {};
    request_.reset();
    bodySlot_.reset();
    if (readFailed_) return shut();
    if (framing_.end) return linger();
    phase_ = Phase::Idle;
    deadline_ = at + front_.limits().keepAliveTimeout;
    readHead();
}

void HttpSession::linger()
{
    phase_ = Phase::Closing;
    setWaiting(false);
    error_code ec;
    socket_.shutdown(Socket::shutdown_send, ec);
    if (ec) return shut();
    deadline_ = Clock::now() + kDrain;
    if (reading_) return;
    buffer_.consume(buffer_.size());
    readMore();
}

void HttpSession::shut()
{
    if (phase_ == Phase::Closed) return;
    phase_ = Phase::Closed;
    setWaiting(false);
    // A route still reading the body learns that no more comes.
    if (request_ && request_->bodyPipe) request_->bodyPipe->end(false);
    error_code ec;
    {
        std::lock_guard lock(sending_);
        socket_.close(ec);
    }
    spool_.reset();
    charge_.reset();
    bodySlot_.reset();
    if (swept_) sweep_.remove(*std::exchange(swept_, std::nullopt));
}

} // namespace pubserver
