// A session reading a request: its header by Beast's parser within the header's limit, judged
// from the header alone, then its body within the route's limit, its deadline and the least
// rate (those two checked at the sweep, http_session.cpp).
#include "http_front.h"
#include "http_session.h"
#include "http_wire.h"

#include <boost/asio/post.hpp>

#include <limits>

namespace pubserver {

namespace net = boost::asio;
namespace http = boost::beast::http;

namespace {
constexpr std::size_t kBodyPiece = 64 * 1024;
const std::string kBadRequest = "الطلب غير صالح";
} // namespace

void HttpSession::readHead()
{
    parser_.emplace();
    // Its own bound is a backstop: the header's bytes are counted in parseHead.
    parser_->header_limit(std::uint32_t(front_.limits().maxHeaderBytes + 4096));
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    headBytes_ = 0;
    parseHead();
}

void HttpSession::parseHead()
{
    // Listed as waiting for its client only once it does: a request here whole never is.
    if (buffer_.size() == 0) {
        setWaiting(true);
        return readMore();
    }
    if (phase_ == Phase::Idle) {
        phase_ = Phase::Head;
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
    // The parser takes the request line as soon as it has it: the bytes of the header so far
    // are counted here.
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
    setWaiting(true);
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
    switch (phase_) {
    case Phase::Closed: return;
    case Phase::Closing:
        if (ec) return shut();
        buffer_.consume(buffer_.size());
        return readMore();
    case Phase::Worker:
    case Phase::Answer: {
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
        if (state == kWorkerDone) sentAll();
        return;
    }
    case Phase::Idle:
    case Phase::Head:
    case Phase::Body:
        // A failure of the client ends the connection; a body broken off is answered first
        // when its route reads it.
        if (ec) return phase_ == Phase::Body ? bodyBroken(false) : shut();
        buffer_.commit(n);
        lastByte_ = Clock::now();
        return phase_ == Phase::Body ? parseBody() : parseHead();
    }
}

void HttpSession::onHead()
{
    const FrontLimits &limits = front_.limits();
    const auto &message = parser_->get();
    request_ = requestOf(message.base(), address_);
    const Request &req = *request_;
    ++requests_;
    framing_.head = req.method == "HEAD";
    framing_.version = req.version;
    framing_.closeAfter = !message.keep_alive();
    framing_.end = framing_.closeAfter || req.version < 11 || requests_ >= limits.keepAliveMaxRequests;

    account_.clear();
    if (auto refusal = front_.hooks().screen(req, account_)) {
        refusal->close = true;
        return refuse(std::move(*refusal));
    }
    const auto length = parser_->content_length();
    if (!length || *length == 0) return dispatch();
    const bool upload = front_.hooks().isUpload(req);
    if (!upload && *length <= limits.judgedBodyBytes) return readBody();

    // A larger body: judged on a worker before a byte of it is read.
    phase_ = Phase::Worker;
    setWaiting(false);
    auto self = shared_from_this();
    front_.pool().submit(
        upload ? account_ : std::string(), upload, limits.ioTimeout,
        [self, request = request_](WorkerPool::Turn turn) {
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
    charge_ = front_.budgets().admit(who());
    if (charge_) bodySlot_ = front_.bodySlot(who(), upload);
    if (!charge_ || !bodySlot_) return refuse(503, std::string(kBusyText), true);
    if (!upload) return readBody();
    // An upload is read by its route as it arrives, on its account's turn.
    request_->bodyPipe = std::make_shared<BodyPipe>();
    auto self = shared_from_this();
    front_.pool().run(std::move(turn),
                      [self, request = request_, charge = charge_, whose = who(), framing = framing_](
                          WorkerPool::Turn held) { self->work(std::move(held), request, charge, whose, framing); });
    readBody();
}

void HttpSession::readBody()
{
    phase_ = Phase::Body;
    setWaiting(true);
    const auto now = Clock::now();
    phaseStart_ = now;
    lastByte_ = now;
    moved_ = 0;
    waited_ = {};
    deadline_ = now + front_.limits().bodyTimeout;
    if (!request_->bodyPipe) request_->body.reserve(std::size_t(parser_->content_length().value_or(0)));
    parseBody();
}

void HttpSession::parseBody()
{
    scratch_.resize(kBodyPiece);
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
        if (ec == http::error::need_more || (used == 0 && got == 0)) break;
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
    if (request_->bodyPipe) {
        // The route reading it answers, and the connection ends after it.
        request_->bodyPipe->end(false);
        framing_.end = true;
        phase_ = Phase::Worker;
        setWaiting(false);
        if (!answer) shut();
        return;
    }
    if (answer) return refuse(400, kBadRequest, true);
    shut();
}

} // namespace pubserver
