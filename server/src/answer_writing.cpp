// A session's answer on its way: made by its route on a worker and written by that worker
// straight to the socket while the client keeps up (no hop to an I/O thread and back); from
// the first wait that is too long, the rest goes into the answer's spool, which the session
// sends from as the client takes it, at the least rate (checked at the sweep).
#include "http_front.h"
#include "http_session.h"
#include "http_wire.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/chunk_encode.hpp>

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <limits>

namespace pubserver {

namespace net = boost::asio;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

namespace {
// The most of an answer written in one go: its progress is known between them.
constexpr std::size_t kSlice = 256 * 1024;
// A request or answer this long leaves its worker's freed heap given back to the system.
constexpr std::size_t kTrimAfter = 1024 * 1024;
// An answer no longer than this fits in any socket's buffer.
constexpr std::size_t kShortAnswer = 64 * 1024;
// A worker writing its answer to the socket waits this long at most for its client to take
// more, and this long in all; then the session sends the rest as the client takes it.
constexpr auto kWorkerWaits = 20ms;
constexpr auto kWorkerWaitsInAll = 1s;
const char *kText = "text/plain; charset=utf-8";
} // namespace

class HttpSession::Writer
{
public:
    // `end`: the connection ends after the answer; `close`: the worker closes it then.
    Writer(HttpSession &session, bool direct, std::shared_ptr<AnswerBudgets::Charge> charge, bool end, bool close)
        : s_(session), charge_(std::move(charge)), end_(end), close_(end && close)
    {
        if (!direct) handOver();
    }
    // The parts in order, gathered in one write; `owner` keeps the last part's bytes alive (a
    // kept answer's), which then wait by reference. False once the connection is gone.
    bool put(std::initializer_list<std::string_view> parts, std::shared_ptr<const void> owner = nullptr)
    {
        std::array<std::string_view, 3> rest{};
        std::copy(parts.begin(), parts.end(), rest.begin());
        const std::size_t n = parts.size();
        std::size_t first = 0;
        while (direct_) {
            while (first < n && rest[first].empty())
                ++first;
            if (first == n) return true;
            if (send(rest, first, n)) continue;
            if (gone_) return false;
            handOver();
        }
        for (std::size_t i = first; i < n; ++i) {
            if (rest[i].empty()) continue;
            if (owner && i == n - 1)
                spool_->addShared(owner, rest[i]);
            else
                spool_->add(std::string(rest[i]));
        }
        return true;
    }
    void putFile(std::shared_ptr<const OpenFile> file, std::size_t size)
    {
        if (direct_) handOver();
        spool_->addFile(std::move(file), 0, size);
    }
    void finish(bool whole)
    {
        if (!direct_) return spool_->finish(whole);
        auto self = s_.shared_from_this();
        if (!whole || gone_) return net::post(s_.socket_.get_executor(), [self] { self->shut(); });
        // The session reads the next request meanwhile (or waits for nothing) and learns of
        // this at its first byte or its next check, or is told now when it waits for this.
        s_.doneEnd_ = end_;
        s_.doneAt_ = Clock::now();
        if (close_) {
            {
                std::lock_guard lock(s_.sending_);
                error_code ec;
                s_.socket_.close(ec);
            }
            s_.doneClosed_ = true;
            s_.front_.ended(&s_);
        } else if (!end_) {
            s_.setWaiting(true);
        }
        int working = kWorking;
        if (s_.worker_.compare_exchange_strong(working, kWorkerDone, std::memory_order_acq_rel)) return;
        // The session waits for this: told by a word.
        net::post(s_.socket_.get_executor(), [self] { self->sentAll(); });
    }

private:
    // One write of what is left; false when the socket takes no more for now (or is gone).
    bool send(std::array<std::string_view, 3> &rest, std::size_t first, std::size_t n)
    {
        std::array<iovec, 3> iov{};
        for (std::size_t i = first; i < n; ++i)
            iov[i - first] = {const_cast<char *>(rest[i].data()), rest[i].size()};
        msghdr message{};
        message.msg_iov = iov.data();
        message.msg_iovlen = n - first;
        int fd = -1;
        ssize_t written = -1;
        {
            std::lock_guard lock(s_.sending_);
            if (!s_.socket_.is_open()) {
                gone_ = true;
                return false;
            }
            fd = s_.socket_.native_handle();
            written = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        if (written >= 0) {
            sent_ += std::size_t(written);
            for (std::size_t i = first; i < n && written > 0; ++i) {
                const std::size_t took = std::min(rest[i].size(), std::size_t(written));
                rest[i].remove_prefix(took);
                written -= ssize_t(took);
            }
            return true;
        }
        if (errno == EINTR) return true;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            gone_ = true;
            return false;
        }
        if (waitLeft_ <= Clock::duration::zero()) return false;
        const auto start = Clock::now();
        pollfd ready{fd, POLLOUT, 0};
        const int ms = int(
            std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(waitLeft_, kWorkerWaits)).count());
        const bool took = ::poll(&ready, 1, ms) > 0;
        waitLeft_ -= Clock::now() - start;
        // A client that took nothing for a while is left to the session.
        if (!took) waitLeft_ = Clock::duration::zero();
        return true;
    }
    void handOver()
    {
        const FrontLimits &limits = s_.front_.limits();
        direct_ = false;
        spool_ = std::make_shared<AnswerSpool>(std::move(charge_), limits.answerMemoryBytes, limits.spoolDir);
        net::post(s_.socket_.get_executor(), [self = s_.shared_from_this(), spool = spool_, end = end_, sent = sent_] {
            self->answer(spool, end, sent);
        });
    }

    HttpSession &s_;
    std::shared_ptr<AnswerBudgets::Charge> charge_;
    const bool end_;
    const bool close_;
    bool direct_ = true;
    bool gone_ = false;
    std::size_t sent_ = 0;
    Clock::duration waitLeft_ = kWorkerWaitsInAll;
    std::shared_ptr<AnswerSpool> spool_;
};

void HttpSession::work(WorkerPool::Turn, std::shared_ptr<Request> request,
                       std::shared_ptr<AnswerBudgets::Charge> charge, const std::string &who, Framing framing)
{
    Answer answer;
    // Refused before any work while the answers of whoever asks wait for their clients: each
    // would be made only to wait beside them.
    if (!charge) charge = front_.budgets().admit(who);
    if (!charge) {
        answer.setText(503, std::string(kBusyText), kText);
    } else {
        try {
            front_.hooks().handle(*request, answer);
        } catch (...) {
            answer = Answer();
            answer.status = 500;
        }
    }
    const bool trim = answer.trimAfter || answer.body.size() >= kTrimAfter || request->body.size() >= kTrimAfter;
    AnswerPieces pieces = std::move(answer.pieces);
    answer.pieces = nullptr;
    const auto shared = std::move(answer.sharedOwner);
    const auto file = std::move(answer.file);
    std::optional<std::size_t> length;
    if (!pieces) length = file ? answer.fileSize : shared ? answer.shared.size() : answer.body.size();
    const bool chunked = !length && framing.version >= 11;
    // HTTP/1.0 knows no chunks: an answer of no known length ends where the connection does.
    // The route answered before the whole body came: the rest of it is never read.
    const bool end =
        framing.end || answer.close || (!length && !chunked) || (request->bodyPipe && !request->bodyPipe->arrived());
    // A short answer made whole is in its socket a moment after: it does not count among those
    // waiting for their clients.
    if (charge && !pieces && !shared && !file && answer.body.size() <= kShortAnswer) charge->uncount();
    // An upload's answer may come while its body still arrives: the session writes it.
    Writer out(*this, !request->bodyPipe, std::move(charge), end, framing.closeAfter && !answer.close);
    const std::string head = headText(answer, length, chunked, end);
    std::size_t made = answer.body.size();
    bool whole = true;
    if (framing.head) {
        whole = out.put({head});
    } else if (pieces) {
        whole = out.put({head});
        try {
            for (bool ended = false; whole && !ended;) {
                std::string piece;
                if (!pieces(piece, ended)) {
                    whole = false;
                    break;
                }
                made += piece.size();
                if (piece.empty()) continue;
                whole =
                    chunked
                        ? out.put({boost::beast::buffers_to_string(http::chunk_header(piece.size())), piece, "\r\n"})
                        : out.put({piece});
            }
            if (whole && chunked) whole = out.put({boost::beast::buffers_to_string(http::make_chunk_last())});
        } catch (const std::exception &) {
            whole = false;
        }
        // Its statement and connection go back before the client has it all.
        pieces = nullptr;
    } else if (file) {
        whole = out.put({head});
        out.putFile(file, answer.fileSize);
    } else if (shared) {
        whole = out.put({head, answer.shared}, shared);
    } else {
        whole = out.put({head, answer.body});
    }
    out.finish(whole);
    // The pieces' blocks stay in the worker's heap (tuneAllocatorForServing); once the answer is
    // made they go back.
    if (trim || made >= kTrimAfter) ::malloc_trim(0);
}

void HttpSession::answer(std::shared_ptr<AnswerSpool> spool, bool end, std::size_t sent)
{
    if (phase_ == Phase::Closed) return;
    // The route answered before the whole body came: the rest of it is never read.
    framing_.end = framing_.end || end || phase_ == Phase::Body;
    phase_ = Phase::Answer;
    spool_ = std::move(spool);
    moved_ = sent;
    waited_ = {};
    workerSince_.reset();
    phaseStart_ = Clock::now();
    sendBody();
}

void HttpSession::sendBody()
{
    if (phase_ != Phase::Answer) return;
    if (workerSince_) waited_ += Clock::now() - *std::exchange(workerSince_, std::nullopt);
    std::weak_ptr<HttpSession> weak = weak_from_this();
    const auto next = spool_->next(piece_, kSlice, [weak] {
        if (auto self = weak.lock()) net::post(self->socket_.get_executor(), [self] { self->sendBody(); });
    });
    switch (next) {
    case AnswerSpool::Next::Bytes:
        spool_->lastTaken();
        inFlight_ = 0;
        net::async_write(
            socket_, net::buffer(piece_.bytes.data(), piece_.bytes.size()),
            // Tells the least rate how far a write under way has gone.
            [this](error_code ec, std::size_t n) -> std::size_t {
                inFlight_ = n;
                return ec ? 0 : kSlice;
            },
            [self = shared_from_this()](error_code ec, std::size_t n) {
                self->inFlight_ = 0;
                if (ec) return self->shut();
                self->moved_ += n;
                self->sendBody();
            });
        return;
    case AnswerSpool::Next::Wait:
        // The worker's time only while the client has taken all that was written.
        if (unsentBytes() == 0) workerSince_ = Clock::now();
        return;
    case AnswerSpool::Next::Ended: return answered();
    case AnswerSpool::Next::Broken:
        // The status has gone out: the answer can only break off, and the connection with it.
        return shut();
    }
}

void HttpSession::refuse(int status, std::string text, bool end)
{
    Answer answer;
    answer.setText(status, std::move(text), kText);
    answer.close = end;
    refuse(std::move(answer));
}

void HttpSession::refuse(Answer answer)
{
    if (phase_ == Phase::Closed) return;
    // What it held goes back at once.
    charge_.reset();
    bodySlot_.reset();
    const bool end = answer.close || framing_.end || phase_ == Phase::Body;
    std::string text = headText(answer, answer.body.size(), false, end);
    if (!framing_.head) text += answer.body;
    auto spool =
        std::make_shared<AnswerSpool>(nullptr, std::numeric_limits<std::size_t>::max(), std::filesystem::path());
    spool->add(std::move(text));
    spool->finish(true);
    setWaiting(false);
    this->answer(spool, end, 0);
}

} // namespace pubserver
