#include "http_session.h"

#include "http_front.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_cat.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/serializer.hpp>

#include <linux/sockios.h>
#include <malloc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>

namespace pubserver {

namespace net = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;
using namespace std::chrono_literals;

namespace {
constexpr std::size_t kReadSize = 16 * 1024;
constexpr std::size_t kBodyPiece = 64 * 1024;
// The most of an answer written in one go: its progress is known between them.
constexpr std::size_t kSlice = 256 * 1024;
// What a connection refused may still send is read and dropped for this long, so that its
// answer is not lost to a reset.
constexpr auto kDrain = 1s;
// A request or answer this long leaves its worker's freed heap given back to the system.
constexpr std::size_t kTrimAfter = 1024 * 1024;
// An answer no longer than this fits in any socket's buffer.
constexpr std::size_t kShortAnswer = 64 * 1024;
// A worker writing its answer to the socket waits this long at most for its client to take
// more, and this long in all; then the session sends the rest as the client takes it.
constexpr auto kKeepUp = 20ms;
constexpr auto kKeepUpInAll = 1s;
// Of a worker's answer, for the session reading on meanwhile.
constexpr int kWorking = 0;
constexpr int kWorkerDone = 1; // the session learns of it when it next reads or is checked
constexpr int kSessionWaits = 2;
constexpr int kWorkerTells = 3; // by a word posted to the session

const std::string kBadRequest = "الطلب غير صالح";
const char *kText = "text/plain; charset=utf-8";

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decoded(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if (plusIsSpace && text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

void parseQuery(std::string_view query, std::multimap<std::string, std::string> &out)
{
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            out.emplace(decoded(pair.substr(0, eq), true),
                        eq == std::string_view::npos ? std::string() : decoded(pair.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
}

std::size_t unsentBytes(int fd)
{
    int n = 0;
    return ::ioctl(fd, SIOCOUTQ, &n) == 0 && n > 0 ? std::size_t(n) : 0;
}

// The answer's head as Beast writes it; `end`: the connection ends after the answer.
std::string headText(const Answer &answer, std::optional<std::size_t> length, bool chunked, bool end)
{
    http::response<http::empty_body> message;
    message.version(11);
    message.result(unsigned(answer.status));
    for (const auto &[name, value] : answer.fields)
        message.insert(name, value);
    if (!answer.contentType.empty()) message.set(http::field::content_type, answer.contentType);
    if (length)
        message.content_length(*length);
    else if (chunked)
        message.chunked(true);
    if (end) message.keep_alive(false);
    http::response_serializer<http::empty_body> serializer(message);
    serializer.split(true);
    std::string text;
    error_code ec;
    while (!ec && !serializer.is_header_done()) {
        std::size_t n = 0;
        serializer.next(ec, [&](error_code &, const auto &buffers) {
            text += boost::beast::buffers_to_string(buffers);
            n = boost::beast::buffer_bytes(buffers);
        });
        serializer.consume(n);
    }
    return text;
}
} // namespace

HttpSession::HttpSession(HttpFront &front, SessionSweep &sweep, Socket socket)
    : front_(front), sweep_(sweep), socket_(std::move(socket))
{
    error_code ec;
    const auto peer = socket_.remote_endpoint(ec);
    if (!ec) address_ = peer.address().to_string();
}

HttpSession::~HttpSession()
{
    front_.ended(this, address_);
}

void HttpSession::start(bool room)
{
    // No delay and the send buffer come from the listening socket.
    swept_ = sweep_.add(shared_from_this());
    if (!room) return refuse(503, std::string(kBusyText), true);
    // The first request's header is due within the header time of the connection's start.
    deadline_ = Clock::now() + front_.limits().headerTimeout;
    setWaiting(true);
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
    if (waiting == waitingListed_) return;
    waitingListed_ = waiting;
    front_.waiting(this, address_, waiting);
}

void HttpSession::check(Clock::time_point now)
{
    const FrontLimits &limits = front_.limits();
    // Of the least rate: what should have gone through by now, after the grace.
    auto behind = [&](std::size_t done, Clock::duration waited) {
        if (limits.minTransferRate == 0) return false;
        const auto spent = now - phaseStart_ - waited - limits.slowTransferGrace;
        if (spent <= Clock::duration::zero()) return false;
        const double due = double(limits.minTransferRate) * std::chrono::duration<double>(spent).count();
        return double(done) < due;
    };
    switch (phase_) {
    case Phase::Head:
    case Phase::Closing:
        if (now >= deadline_) shut();
        return;
    case Phase::Body: {
        const bool larger =
            moved_ > 0 && parser_ && parser_->content_length() && *parser_->content_length() > limits.judgedBodyBytes;
        if (now >= deadline_ || now - lastByte_ >= limits.ioTimeout || (larger && behind(moved_, {}))) {
            // Answered once the read is cancelled.
            bodyFailed_ = true;
            error_code ec;
            socket_.cancel(ec);
        }
        return;
    }
    case Phase::Answer: {
        if (waiting_ && workersWait_) return;
        // What the client has taken: what was written less what still waits in the socket.
        const std::size_t written = moved_ + inFlight_;
        const std::size_t unsent = unsentBytes(socket_.native_handle());
        const auto waited = waited_;
        if (behind(written - std::min(written, unsent), waited)) shut();
        return;
    }
    case Phase::Worker:
        if (worker_.load(std::memory_order_acquire) == kWorkerDone) sentAll(doneEnd_);
        return;
    case Phase::Closed: return;
    }
}

void HttpSession::readHead()
{
    phase_ = Phase::Head;
    parser_.emplace();
    // Its own bound is a backstop: the header's bytes are counted in parseHead.
    parser_->header_limit(std::uint32_t(front_.limits().maxHeaderBytes + 4096));
    headBytes_ = 0;
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    parseHead();
}

void HttpSession::parseHead()
{
    if (buffer_.size() > 0) {
        if (idle_) {
            idle_ = false;
            deadline_ = Clock::now() + front_.limits().headerTimeout;
        }
        const auto data = buffer_.data();
        const std::string_view raw(static_cast<const char *>(data.data()), data.size());
        const std::size_t end = raw.find("\r\n\r\n");
        const std::string_view head = raw.substr(0, end == std::string_view::npos ? raw.size() : end + 2);
        // A field folded onto a second line: some readers take it for a field of its own.
        if (head.find("\r\n ") != std::string_view::npos || head.find("\r\n\t") != std::string_view::npos
            || (headBytes_ > 0 && (raw.front() == ' ' || raw.front() == '\t')))
            return refuse(400, kBadRequest, true);
        // The parser takes the request line as soon as it has it: the bytes of the header so
        // far are counted here.
        const std::size_t most = front_.limits().maxHeaderBytes;
        if (end == std::string_view::npos ? headBytes_ + raw.size() > most : headBytes_ + end + 4 > most) {
            const std::size_t lineEnd = raw.find("\r\n");
            if (headBytes_ == 0 && (lineEnd == std::string_view::npos || lineEnd >= most))
                return refuse(414, "عنوان الطلب أطول من المسموح", true);
            return refuse(431, "ترويسات الطلب أكبر من المسموح", true);
        }
        error_code ec;
        const std::size_t used = parser_->put(data, ec);
        if (ec && ec != http::error::need_more) return refuse(400, kBadRequest, true);
        buffer_.consume(used);
        headBytes_ += used;
        if (!ec && parser_->is_header_done()) return onHead();
    }
    readMore();
}

void HttpSession::readMore()
{
    if (reading_) return;
    reading_ = true;
    socket_.async_read_some(buffer_.prepare(kReadSize),
                            [self = shared_from_this()](error_code ec, std::size_t n) { self->onRead(ec, n); });
}

void HttpSession::onRead(error_code ec, std::size_t n)
{
    reading_ = false;
    if (phase_ == Phase::Closed) return;
    if (phase_ == Phase::Closing) {
        if (ec) return shut();
        buffer_.commit(n);
        buffer_.consume(buffer_.size());
        return readMore();
    }
    if (phase_ == Phase::Worker || phase_ == Phase::Answer) {
        // Read while the answer was made: kept for after it, as is the client's end.
        if (ec)
            readFailed_ = true;
        else
            buffer_.commit(n);
        lastByte_ = Clock::now();
        if (phase_ == Phase::Answer) return;
        // The worker has written the whole answer, or says so once it has.
        int state = kWorking;
        if (worker_.compare_exchange_strong(state, kSessionWaits, std::memory_order_acq_rel)) return;
        if (state == kWorkerDone) sentAll(doneEnd_);
        return;
    }
    if (phase_ != Phase::Head && phase_ != Phase::Body) return; // the answer came first
    if (ec) {
        // A body that fell silent, too slow or past its deadline is answered; any other
        // failure of the client ends the connection.
        if (phase_ == Phase::Body) return bodyBroken(bodyFailed_);
        return shut();
    }
    buffer_.commit(n);
    lastByte_ = Clock::now();
    if (phase_ == Phase::Head) return parseHead();
    if (phase_ == Phase::Body) return parseBody();
}

void HttpSession::onHead()
{
    const FrontLimits &limits = front_.limits();
    const auto &message = parser_->get();
    request_ = std::make_shared<Request>();
    Request &req = *request_;
    req.method = std::string(message.method_string());
    req.target = std::string(message.target());
    req.version = int(message.version());
    req.remoteAddress = address_;
    for (const auto &field : message)
        req.fields.emplace(std::string(field.name_string()), std::string(field.value()));
    const std::string_view target(req.target);
    const std::size_t question = target.find('?');
    req.path = decoded(target.substr(0, question), false);
    if (question != std::string_view::npos) parseQuery(target.substr(question + 1), req.query);
    ++requests_;
    head_ = req.method == "HEAD";
    clientEnds_ = !message.keep_alive();
    endAfter_ = clientEnds_ || req.version < 11 || requests_ >= limits.keepAliveMaxRequests;
    bodyFailed_ = false;

    if (auto refusal = front_.hooks().screen(req)) {
        refusal->close = true;
        return refuse(std::move(*refusal));
    }
    account_ = front_.hooks().accountOf(req);
    const auto length = parser_->content_length();
    if (!length || *length == 0) return dispatch();
    const bool upload = front_.hooks().isUpload(req);
    if (!upload && *length <= limits.judgedBodyBytes) return readBody();

    // A larger body: judged on a worker before a byte of it is read.
    phase_ = Phase::Worker;
    setWaiting(false);
    auto self = shared_from_this();
    auto request = request_;
    front_.pool().submit(
        upload ? account_ : std::string(), upload, limits.ioTimeout,
        [self, request](WorkerPool::Turn turn) {
            auto refusal = self->front_.hooks().judge(*request);
            net::post(self->socket_.get_executor(),
                      [self, refusal = std::move(refusal), turn = std::move(turn)]() mutable {
                          self->judged(std::move(refusal), std::move(turn));
                      });
        },
        [self] {
            net::post(self->socket_.get_executor(), [self] { self->refuse(503, std::string(kBusyText), true); });
        });
}

void HttpSession::judged(std::optional<Answer> refusal, WorkerPool::Turn turn)
{
    if (phase_ == Phase::Closed) return;
    if (refusal) {
        refusal->close = true;
        return refuse(std::move(*refusal));
    }
    // A few at a time per account, each counted among its answers from here.
    const bool upload = front_.hooks().isUpload(*request_);
    const std::string who = account_.empty() ? "@" + address_ : account_;
    charge_ = front_.budgets().admit(who);
    if (charge_) bodySlot_ = front_.bodySlot(who, upload);
    if (!charge_ || !bodySlot_) return refuse(503, std::string(kBusyText), true);
    if (!upload) return readBody();
    // An upload is read by its route as it arrives, on its account's turn.
    request_->bodyPipe = std::make_shared<BodyPipe>();
    auto self = shared_from_this();
    front_.pool().run(std::move(turn),
                      [self, request = request_, charge = charge_, who, framing = framing()](WorkerPool::Turn held) {
                          self->work(std::move(held), request, charge, who, framing);
                      });
    readBody();
}

void HttpSession::readBody()
{
    const FrontLimits &limits = front_.limits();
    phase_ = Phase::Body;
    setWaiting(true);
    const auto now = Clock::now();
    phaseStart_ = now;
    lastByte_ = now;
    moved_ = 0;
    deadline_ = now + limits.bodyTimeout;
    if (!request_->bodyPipe) request_->body.reserve(std::size_t(parser_->content_length().value_or(0)));
    parseBody();
}

void HttpSession::parseBody()
{
    if (scratch_.size() != kBodyPiece) scratch_.resize(kBodyPiece);
    while (!parser_->is_done() && buffer_.size() > 0) {
        auto &body = parser_->get().body();
        body.data = scratch_.data();
        body.size = scratch_.size();
        body.more = true;
        error_code ec;
        const std::size_t used = parser_->put(buffer_.data(), ec);
        buffer_.consume(used);
        if (ec == http::error::need_buffer) ec = {};
        const std::size_t got = scratch_.size() - body.size;
        moved_ += got;
        if (ec && ec != http::error::need_more) return bodyBroken(true);
        if (got > 0 && request_->bodyPipe) {
            // Read on once the route has taken what came before.
            std::weak_ptr<HttpSession> weak = weak_from_this();
            const bool room = request_->bodyPipe->put(scratch_.substr(0, got), [weak] {
                if (auto self = weak.lock())
                    net::post(self->socket_.get_executor(), [self] {
                        if (self->phase_ == Phase::Body) self->parseBody();
                    });
            });
            if (!room && !parser_->is_done()) return;
        } else if (got > 0) {
            request_->body.append(scratch_.data(), got);
        }
        if (ec == http::error::need_more) break;
        if (used == 0 && got == 0) break;
    }
    if (parser_->is_done()) return bodyArrived();
    readMore();
}

void HttpSession::bodyArrived()
{
    if (!request_->bodyPipe) return dispatch();
    // Its route has it all; its answer follows.
    request_->bodyPipe->end(true);
    phase_ = Phase::Worker;
    setWaiting(false);
}

void HttpSession::bodyBroken(bool answer)
{
    if (request_ && request_->bodyPipe) {
        // The route reading it answers, and the connection ends after it.
        request_->bodyPipe->end(false);
        endAfter_ = true;
        phase_ = Phase::Worker;
        setWaiting(false);
        if (!answer) shut();
        return;
    }
    if (answer) return refuse(400, kBadRequest, true);
    shut();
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
    Framing framing = this->framing();
    framing.closeAfter = clientEnds_ && buffer_.size() == 0;
    const bool readOn = !endAfter_ && buffer_.size() == 0;
    worker_.store(readOn || framing.closeAfter ? kWorking : kSessionWaits, std::memory_order_relaxed);
    if (framing.closeAfter) {
        parser_.reset();
        buffer_ = {};
    }
    // What the request holds goes with it to its worker, and back once it has answered.
    auto self = shared_from_this();
    auto work = [self, request = std::move(request_), charge = std::move(charge_), slot = std::move(bodySlot_),
                 who = account_.empty() ? "@" + address_ : account_,
                 framing](WorkerPool::Turn turn) { self->work(std::move(turn), request, charge, who, framing); };
    front_.pool().submit(account_, writes, limits.ioTimeout, std::move(work), [self] {
        net::post(self->socket_.get_executor(), [self] { self->refuse(503, std::string(kBusyText), self->endAfter_); });
    });
    if (readOn) readMore();
}

// An answer as its worker makes it: written straight to the socket while the session has
// nothing of it under way and the client keeps up (no hop to an I/O thread and back), then,
// from the first wait that is too long, into the spool, which the session sends from.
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
        std::size_t n = 0;
        for (std::string_view part : parts)
            rest[n++] = part;
        std::size_t first = 0;
        auto skipEmpty = [&] {
            while (first < n && rest[first].empty())
                ++first;
        };
        skipEmpty();
        if (direct_) {
            while (first < n && send(rest, first, n)) {
                skipEmpty();
            }
            if (gone_) return false;
            if (first == n) return true;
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
            s_.front_.ended(&s_, s_.address_);
        } else if (!end_) {
            s_.front_.waiting(&s_, s_.address_, true);
        }
        int working = kWorking;
        if (s_.worker_.compare_exchange_strong(working, kWorkerDone, std::memory_order_acq_rel)) return;
        s_.worker_.store(kWorkerTells, std::memory_order_release);
        net::post(s_.socket_.get_executor(), [self, end = end_] { self->sentAll(end); });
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
        const int ms =
            int(std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(waitLeft_, kKeepUp)).count());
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
    Clock::duration waitLeft_ = kKeepUpInAll;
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
            bool ended = false;
            while (whole && !ended) {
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

void HttpSession::sentAll(bool end)
{
    if (phase_ != Phase::Worker) return;
    worker_.store(kSessionWaits, std::memory_order_relaxed);
    endAfter_ = end;
    // The worker listed the connection as waiting for its client, or closed it.
    waitingListed_ = !end;
    if (doneClosed_) return shut();
    answered(doneAt_);
}

void HttpSession::answer(std::shared_ptr<AnswerSpool> spool, bool end, std::size_t sent)
{
    if (phase_ == Phase::Closed) return;
    // The route answered before the whole body came: the rest of it is never read.
    if (phase_ == Phase::Body) endAfter_ = true;
    endAfter_ = endAfter_ || end;
    phase_ = Phase::Answer;
    spool_ = std::move(spool);
    moved_ = sent;
    waited_ = {};
    waiting_ = false;
    phaseStart_ = Clock::now();
    sendBody();
}

void HttpSession::sendBody()
{
    if (phase_ != Phase::Answer) return;
    if (waiting_) {
        waiting_ = false;
        if (workersWait_) waited_ += Clock::now() - waitSince_;
    }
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
        waiting_ = true;
        waitSince_ = Clock::now();
        // The worker's time only while the client has taken all that was written.
        workersWait_ = unsentBytes(socket_.native_handle()) == 0;
        return;
    case AnswerSpool::Next::Ended: return answered();
    case AnswerSpool::Next::Broken:
        // The status has gone out: the answer can only break off, and the connection with it.
        return shut();
    }
}

void HttpSession::answered(Clock::time_point at)
{
    spool_.reset();
    charge_.reset();
    piece_ = {};
    request_.reset();
    bodySlot_.reset();
    if (readFailed_) return shut();
    if (endAfter_) return linger();
    phase_ = Phase::Head;
    idle_ = true;
    deadline_ = at + front_.limits().keepAliveTimeout;
    setWaiting(true);
    readHead();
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
    const bool end = answer.close || endAfter_ || phase_ == Phase::Body;
    std::string text = headText(answer, answer.body.size(), false, end);
    if (!head_) text += answer.body;
    auto spool =
        std::make_shared<AnswerSpool>(nullptr, std::numeric_limits<std::size_t>::max(), std::filesystem::path());
    spool->add(std::move(text));
    spool->finish(true);
    setWaiting(false);
    this->answer(spool, end, 0);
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
