#include "guarded_http.h"

#include <malloc.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace pubserver {

namespace {
using Clock = std::chrono::steady_clock;
// Waits are cut into slices so that a stopping server is noticed soon.
constexpr auto kSlice = std::chrono::milliseconds(100);
// What a refused connection may still send, read and dropped so that the answer is not lost
// to a reset.
constexpr auto kDrainTime = std::chrono::seconds(1);
constexpr std::size_t kDrainBytes = 4 * 1024 * 1024;
// The most of a larger body read in one go by the waiting room.
constexpr std::size_t kBodyRead = 256 * 1024;
// The most of a file answer read in one go to be sent.
constexpr std::size_t kFileRead = 64 * 1024;
// How long a worker waits for a request that has not arrived before handing its connection to
// the waiting room. A client's next request of a burst, and the first of a new connection,
// mostly come within it: they are then read by the worker already running, instead of
// through the waiting room's thread and another worker's wake-up.
constexpr auto kLinger = std::chrono::microseconds(1000);

void addressOf(socket_t sock, bool peer, std::string &ip, int &port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr *>(&address), &length)
                        : ::getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length);
    ip.clear();
    port = 0;
    if (rc != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool sameNameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trimmedView(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Drops the Range and If-Range fields from the whole header at the start of `in`, before the
// library reads it: for an answer made in memory it would repeat the whole answer once per
// range asked for (a few thousand ranges of a logo made gigabytes), and no client of this
// server asks for part of an answer. Returns the bytes dropped.
std::size_t dropRanges(std::string &in)
{
    const std::size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::size_t dropped = 0;
    std::size_t at = in.find("\r\n") + 2;
    std::size_t headerEnd = end + 2;
    while (at < headerEnd) {
        const std::size_t next = in.find("\r\n", at);
        const std::string_view line(in.data() + at, next - at);
        const std::string_view name = trimmedView(line.substr(0, line.find(':')));
        if (sameNameAscii(name, "range") || sameNameAscii(name, "if-range")) {
            in.erase(at, next + 2 - at);
            dropped += next + 2 - at;
            headerEnd -= next + 2 - at;
            continue;
        }
        at = next + 2;
    }
    return dropped;
}

// What the waiting room knows of a request from the bytes it has.
struct Arrival
{
    enum Kind {
        Partial, // the header has not ended yet
        Whole, // header (and the body waited for) are in: for a worker
        Refused, // answered here: `status`
    };
    Kind kind = Partial;
    int status = 0;
    std::size_t headerEnd = 0; // bytes of the header with its blank line
    std::size_t bodyWaited = 0; // body bytes that must arrive before a worker takes it
    std::size_t largerBody = 0; // the length of a body above the ones waited for, if any
    std::size_t expectLine = 0; // start and length of an "Expect" line to drop, if any
    std::size_t expectLength = 0;
};

// Judges the buffered start of a request. A header that does not end within the limit, or
// whose field names are not plain tokens (a blank before the colon makes some readers take
// "Transfer-Encoding :" for a different field), is refused here without a worker.
Arrival judge(std::string_view in, std::size_t end, const ConnectionLimits &limits)
{
    Arrival a;
    if (end == std::string_view::npos || end + 4 > limits.maxHeaderBytes) {
        if (in.size() <= limits.maxHeaderBytes && end == std::string_view::npos) return a;
        a.kind = Arrival::Refused;
        const std::size_t lineEnd = in.find("\r\n");
        a.status = lineEnd == std::string_view::npos || lineEnd >= limits.maxHeaderBytes ? 414 : 431;
        return a;
    }
    a.headerEnd = end + 4;
    const std::string_view header = in.substr(0, end + 2); // each line with its CRLF
    std::size_t at = header.find("\r\n") + 2;
    if (header.substr(0, at - 2).find_first_of("\r\n") != std::string_view::npos) {
        a.kind = Arrival::Refused;
        a.status = 400;
        return a;
    }
    int lengths = 0;
    std::size_t length = 0;
    bool lengthValid = true;
    bool chunked = false;
    bool expect = false;
    bool token = false;
    while (at < header.size()) {
        const std::size_t next = header.find("\r\n", at);
        const std::string_view line = header.substr(at, next - at);
        const std::size_t colon = line.find(':');
        bool ok = colon != std::string_view::npos && colon > 0 && line.find_first_of("\r\n") == std::string_view::npos;
        for (std::size_t i = 0; ok && i < colon; ++i)
            ok = isTokenChar(line[i]);
        if (!ok) {
            a.kind = Arrival::Refused;
            a.status = 400;
            return a;
        }
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmedView(line.substr(colon + 1));
        if (sameNameAscii(name, "content-length")) {
            ++lengths;
            lengthValid = !value.empty() && value.size() <= 19
                          && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (lengthValid) length = std::stoull(std::string(value));
        } else if (sameNameAscii(name, "transfer-encoding")) {
            chunked = true;
        } else if (sameNameAscii(name, "authorization")) {
            token = true;
        } else if (sameNameAscii(name, "expect")) {
            expect = true;
            a.expectLine = at;
            a.expectLength = next + 2 - at;
        }
        at = next + 2;
    }
    a.kind = Arrival::Whole;
    // A small body comes with its header before a worker is taken; anything the header alone
    // refuses (a second length, a chunked body, a large one) goes to the worker at once.
    // Without a token only a login's body is waited for: a larger one is refused from the header.
    const std::size_t waited = token ? limits.waitedBodyBytes : limits.waitedAnonymousBytes;
    if (lengths == 1 && lengthValid && !chunked && length > 0 && length <= waited)
        a.bodyWaited = length;
    else if (lengths == 1 && lengthValid && !chunked && length > waited)
        a.largerBody = length;
    if (!expect || (a.bodyWaited == 0 && a.largerBody == 0)) a.expectLine = a.expectLength = 0;
    return a;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The method, path (decoded as the library decodes it) and fields of a whole header.
httplib::Request requestOfHeader(std::string_view header)
{
    httplib::Request req;
    std::size_t at = header.find("\r\n");
    const std::string_view line = header.substr(0, at);
    const std::size_t space = line.find(' ');
    req.method = std::string(line.substr(0, space));
    if (space != std::string_view::npos) {
        std::string_view target = line.substr(space + 1);
        target = target.substr(0, target.find(' '));
        target = target.substr(0, target.find('?'));
        for (std::size_t i = 0; i < target.size(); ++i) {
            if (target[i] == '%' && i + 2 < target.size() && hexValue(target[i + 1]) >= 0
                && hexValue(target[i + 2]) >= 0) {
                req.path += char(hexValue(target[i + 1]) * 16 + hexValue(target[i + 2]));
                i += 2;
            } else {
                req.path += target[i];
            }
        }
    }
    at += 2;
    while (at < header.size()) {
        const std::size_t next = header.find("\r\n", at);
        const std::string_view field = header.substr(at, next - at);
        const std::size_t colon = field.find(':');
        if (colon != std::string_view::npos)
            req.headers.emplace(std::string(field.substr(0, colon)), std::string(trimmedView(field.substr(colon + 1))));
        at = next == std::string_view::npos ? header.size() : next + 2;
    }
    return req;
}

const char *reasonOf(int status)
{
    switch (status) {
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Bad Request";
    }
}

// A whole answer, after which the connection ends.
std::string answerClosing(int status, std::string_view contentType, std::string_view body)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status)
           + "\r\nContent-Type: " + std::string(contentType) + "\r\nContent-Length: " + std::to_string(body.size())
           + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

std::string refusal(int status)
{
    std::string text;
    switch (status) {
    case 414: text = "عنوان الطلب أطول من المسموح"; break;
    case 431: text = "ترويسات الطلب أكبر من المسموح"; break;
    case 503: text = kBusyText; break;
    default: text = "الطلب غير صالح"; break;
    }
    return answerClosing(status, "text/plain; charset=utf-8", text);
}
} // namespace

// The larger bodies being received and the answers waiting for their clients, by account: a
// client holds a few of each at a time, whatever number of connections it opens, and the
// waiting room a bounded number of bytes of them - those that have arrived, or wait to be
// sent, not those a header declares.
class GuardedHttpServer::BodySlots
{
public:
    enum class Kind { RoomBody, WorkerBody, Answer, Turn };

    // One body or answer of an account; given back with the bytes it counts when it goes.
    class Hold
    {
    public:
        Hold(BodySlots &slots, std::string account, Kind kind)
            : slots_(slots), account_(std::move(account)), kind_(kind)
        {}
        ~Hold() { slots_.giveBack(*this); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

        const std::string &account() const { return account_; }

        // `n` more bytes held in the waiting room; false when the room is full. One body
        // alone always fits, however large the route allows it; an answer fits within its
        // account's slice of the room.
        bool charge(std::size_t n)
        {
            std::lock_guard lock(slots_.mutex_);
            if (kind_ == Kind::Answer) return slots_.chargeAnswerLocked(*this, n);
            auto &[held, bound] = slots_.bytesOf(kind_);
            if (held > bytes_ && held + n > bound) return false;
            held += n;
            bytes_ += n;
            return true;
        }
        void discharge(std::size_t n)
        {
            std::lock_guard lock(slots_.mutex_);
            n = std::min(n, bytes_);
            slots_.bytesOf(kind_).first -= n;
            bytes_ -= n;
            if (kind_ == Kind::Answer) slots_.dischargeAnswerLocked(account_, n);
        }

    private:
        friend class BodySlots;
        BodySlots &slots_;
        const std::string account_;
        const Kind kind_;
        std::size_t bytes_ = 0;
    };

    BodySlots(const ConnectionLimits &limits, std::size_t workers)
        : perAccount_(std::max<std::size_t>(1, limits.maxBodiesPerAccount)),
          answersPerAccount_(std::max<std::size_t>(1, limits.maxAnswersPerAccount)),
          turnsPerAccount_(limits.maxWorkersPerAccount > 0 ? limits.maxWorkersPerAccount
                                                           : std::max<std::size_t>(1, workers / 4)),
          turnsInAll_(std::max<std::size_t>(1, workers / 2)), bodyBytes_{0, limits.maxWaitingBodyBytes},
          answerBytes_{0, limits.maxWaitingAnswerBytes},
          inWorkers_(limits.maxWorkerBodies > 0 ? limits.maxWorkerBodies : std::max<std::size_t>(1, workers / 4))
    {}

    // True when `account` holds as many of `kind` as it may (answers waiting for their
    // clients, turns on the workers).
    bool atShare(const std::string &account, Kind kind)
    {
        std::lock_guard lock(mutex_);
        const auto &of = countsOf(kind);
        const auto it = of.find(account);
        return it != of.end() && it->second >= shareOf(kind);
    }
    // True when `account` holds as many answers waiting for their clients as it may, or its
    // slice of the room's bytes.
    // True when a request of `account` would wait for a turn on the workers.
    bool turnsFull(const std::string &account)
    {
        if (atShare(account, Kind::Turn)) return true;
        std::lock_guard lock(mutex_);
        return turnsHeld_ >= turnsInAll_;
    }
    bool answersFull(const std::string &account)
    {
        if (atShare(account, Kind::Answer)) return true;
        std::lock_guard lock(mutex_);
        const auto it = answerBytesBy_.find(account);
        return it != answerBytesBy_.end() && it->second >= answerBytes_.second / answerBytesBy_.size();
    }

    // A hold on one body or answer of `account`; none when a bound is reached.
    std::shared_ptr<Hold> take(const std::string &account, Kind kind)
    {
        std::lock_guard lock(mutex_);
        auto &of = countsOf(kind);
        std::size_t &ofAccount = of[account];
        bool full = ofAccount >= shareOf(kind);
        if (kind == Kind::WorkerBody) full = full || workersHeld_ >= inWorkers_;
        // An account's first turn is always given: a second one only while the accounts'
        // requests hold less than half the workers, so that many accounts asking at once
        // leave workers free for the others (pings, logins) and no queue builds up behind them.
        if (kind == Kind::Turn) full = full || (ofAccount > 0 && turnsHeld_ >= turnsInAll_);
        if (kind == Kind::RoomBody) full = full || bodyBytes_.first >= bodyBytes_.second;
        if (full) {
            if (ofAccount == 0) of.erase(account);
            return nullptr;
        }
        ++ofAccount;
        if (kind == Kind::WorkerBody) ++workersHeld_;
        if (kind == Kind::Turn) ++turnsHeld_;
        return std::make_shared<Hold>(*this, account, kind);
    }

private:
    // The room's answer bytes are shared out among the accounts holding some: a few accounts
    // leaving long answers unread never take the room from the others.
    bool chargeAnswerLocked(Hold &hold, std::size_t n)
    {
        const bool holding = answerBytesBy_.count(hold.account_) > 0;
        const std::size_t mine = holding ? answerBytesBy_[hold.account_] : 0;
        const std::size_t slice = answerBytes_.second / (answerBytesBy_.size() + (holding ? 0 : 1));
        if (answerBytes_.first + n > answerBytes_.second || mine + n > slice) return false;
        if (n == 0) return true;
        answerBytesBy_[hold.account_] += n;
        answerBytes_.first += n;
        hold.bytes_ += n;
        return true;
    }
    void dischargeAnswerLocked(const std::string &account, std::size_t n)
    {
        auto it = answerBytesBy_.find(account);
        if (it == answerBytesBy_.end()) return;
        it->second -= std::min(n, it->second);
        if (it->second == 0) answerBytesBy_.erase(it);
    }
    std::pair<std::size_t, std::size_t> &bytesOf(Kind kind) { return kind == Kind::Answer ? answerBytes_ : bodyBytes_; }
    std::map<std::string, std::size_t> &countsOf(Kind kind)
    {
        return kind == Kind::Answer ? answersBy_ : kind == Kind::Turn ? turnsBy_ : heldBy_;
    }
    std::size_t shareOf(Kind kind) const
    {
        return kind == Kind::Answer ? answersPerAccount_ : kind == Kind::Turn ? turnsPerAccount_ : perAccount_;
    }
    void giveBack(Hold &hold)
    {
        std::lock_guard lock(mutex_);
        auto &of = countsOf(hold.kind_);
        if (auto it = of.find(hold.account_); it != of.end() && --it->second == 0) of.erase(it);
        if (hold.kind_ == Kind::WorkerBody) --workersHeld_;
        if (hold.kind_ == Kind::Turn) --turnsHeld_;
        bytesOf(hold.kind_).first -= hold.bytes_;
        if (hold.kind_ == Kind::Answer) dischargeAnswerLocked(hold.account_, hold.bytes_);
    }

    const std::size_t perAccount_;
    const std::size_t answersPerAccount_;
    const std::size_t turnsPerAccount_;
    const std::size_t turnsInAll_;
    std::pair<std::size_t, std::size_t> bodyBytes_; // held, bound
    std::pair<std::size_t, std::size_t> answerBytes_;
    const std::size_t inWorkers_;
    std::mutex mutex_;
    std::map<std::string, std::size_t> heldBy_;
    std::map<std::string, std::size_t> answersBy_;
    std::map<std::string, std::size_t> turnsBy_;
    std::map<std::string, std::size_t> answerBytesBy_; // accounts holding answer bytes, never 0
    std::size_t workersHeld_ = 0;
    std::size_t turnsHeld_ = 0;
};

using Hold = GuardedHttpServer::BodySlots::Hold;

// Not in an unnamed namespace: the link holds them.
namespace guarded {
// A file an answer is read from, open while a piece of it waits to be sent.
struct OpenFile
{
    explicit OpenFile(int fd) : fd(fd) {}
    ~OpenFile()
    {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    const int fd;
};

// Part of an answer its client has not taken yet: bytes of its own (counted in the room),
// shared bytes kept alive by `owner`, or a range of a file.
struct Piece
{
    std::string own;
    std::shared_ptr<const void> owner;
    const char *shared = nullptr;
    const OpenFile *file = nullptr; // owned by `owner`
    std::size_t at = 0; // of the file
    std::size_t size = 0;
};
} // namespace guarded
using guarded::OpenFile;
using guarded::Piece;

// One client connection, handed between the waiting room and the workers.
struct GuardedHttpServer::Link
{
    enum class Wait {
        Request, // the next request (its first byte, then all of its header)
        Body, // the small body of a request whose header is in
        Answer, // the rest of an answer, sent as the client takes it
        Drain, // nothing more is answered: what still comes is read and dropped
        Turn, // a whole request whose account has its share of the workers
    };
    // What follows an answer sent by the waiting room.
    enum class After { Next, Close, Drain };

    Link(socket_t sock, std::atomic<std::size_t> &open) : sock(sock), open(open)
    {
        ++open;
        addressOf(sock, true, address, port);
    }
    ~Link()
    {
        slot.reset();
        answer.reset();
        turn.reset();
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        --open;
    }
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    socket_t sock;
    std::atomic<std::size_t> &open; // the server's count of connections
    std::string address; // the peer's, and its port: asked once, not for every request
    int port = 0;
    std::string localAddress; // asked for on the first request
    int localPort = -1;
    std::string in; // read ahead, not yet taken by a request
    std::size_t requestsLeft = 0;
    Wait wait = Wait::Request;
    bool started = false; // a byte of the current request has arrived
    Clock::time_point due{};
    std::size_t drained = 0;
    Clock::time_point parkedAt{};
    std::size_t searched = 0; // of `in`, for the end of the header
    std::size_t needed = 0; // bytes the request has, once its header is in (0 before)
    int refusal = 0; // the status it is refused with, if it is
    Clock::time_point bodyDue{}; // of a body waited for; `due` is also the end of its silence
    // A larger body: its header is judged on a worker (Pending) before it is waited for.
    enum class Gate { None, Pending, Passed };
    Gate gate = Gate::None;
    std::size_t headerEnd = 0;
    std::size_t bodyLength = 0;
    std::size_t expectLine = 0;
    std::size_t expectLength = 0;
    std::shared_ptr<Hold> slot; // the account's hold on a larger body being received
    // A larger body or an answer waiting for its client: since when, and how much of it has
    // gone through, for the least rate it must keep.
    Clock::time_point transferStart{};
    std::size_t transferred = 0;
    // The rest of an answer the client has not taken yet, in the pieces it was written in (one
    // string of a long answer would grow by copies), the first one sent up to `outSent`.
    std::deque<Piece> out;
    std::size_t outSent = 0;
    std::shared_ptr<Hold> answer; // the account's hold on it, once its socket was full
    std::string account; // whose turn a request waits for
    std::shared_ptr<Hold> turn; // its account's turn on a worker, while it is worked on
    After after = After::Next;

    // The time by which the body or answer must have gone through as far as it has, at the least
    // rate after the first seconds.
    Clock::time_point rateDue(const ConnectionLimits &limits) const { return rateDueOf(limits, transferred); }
    Clock::time_point rateDueOf(const ConnectionLimits &limits, std::size_t bytes) const
    {
        if (limits.minTransferRate == 0) return Clock::time_point::max();
        return transferStart + limits.slowTransferGrace
               + std::chrono::milliseconds(bytes / limits.minTransferRate * 1000
                                           + bytes % limits.minTransferRate * 1000 / limits.minTransferRate);
    }
    // The same for an answer, by what its client has taken: what was written less what still
    // waits in the socket. (The socket signals room only once a third of a buffer grown to
    // megabytes is free: a client reading slowly but steadily went many seconds without it.)
    Clock::time_point answerDue(const ConnectionLimits &limits) const
    {
        int queued = 0;
        if (::ioctl(sock, SIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
        return rateDueOf(limits, transferred - std::min(transferred, std::size_t(queued)));
    }

    // The body is due by its deadline, and a byte of it within the silence limit.
    void waitForBody(const ConnectionLimits &limits, std::size_t arrived)
    {
        wait = Wait::Body;
        const auto now = Clock::now();
        transferStart = now;
        transferred = arrived;
        bodyDue = now + limits.bodyTimeout;
        due = std::min({bodyDue, now + limits.ioTimeout, rateDue(limits)});
    }

    // Sends what it can of the answer's rest at once (a file's through `buffer`, of at least
    // kFileRead bytes); false when the connection failed or a file could not be read.
    bool sendHeld(char *buffer)
    {
        while (!out.empty()) {
            const Piece &piece = out.front();
            ssize_t n;
            if (piece.file) {
                const std::size_t want = std::min(kFileRead, piece.size - outSent);
                ssize_t got;
                do {
                    got = ::pread(piece.file->fd, buffer, want, off_t(piece.at + outSent));
                } while (got < 0 && errno == EINTR);
                if (got <= 0) return false;
                n = ::send(sock, buffer, std::size_t(got), MSG_NOSIGNAL | MSG_DONTWAIT);
            } else {
                const char *data = piece.shared ? piece.shared : piece.own.data();
                n = ::send(sock, data + outSent, piece.size - outSent, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            outSent += std::size_t(n);
            transferred += std::size_t(n);
            if (answer && !piece.own.empty()) answer->discharge(std::size_t(n));
            if (outSent < piece.size) return true;
            out.pop_front();
            outSent = 0;
        }
        return true;
    }

    // Ready for the next request on the same connection.
    void nextRequest(std::chrono::milliseconds headerTimeout, std::chrono::milliseconds keepAliveTimeout)
    {
        wait = Wait::Request;
        searched = needed = 0;
        refusal = 0;
        gate = Gate::None;
        headerEnd = bodyLength = expectLine = expectLength = 0;
        slot.reset();
        answer.reset();
        started = !in.empty();
        due = Clock::now() + (started ? headerTimeout : keepAliveTimeout);
    }
};

// The thread that holds every connection waiting for its client, polling them all.
class GuardedHttpServer::WaitingRoom
{
public:
    WaitingRoom(GuardedHttpServer &server, std::size_t workers)
        : server_(server), pool_(std::make_unique<httplib::ThreadPool>(workers))
    {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }
    ~WaitingRoom() { stop(); }

    void enqueue(std::function<void()> job) { pool_->enqueue(std::move(job)); }

    // Takes a connection until its next request has arrived whole, or closes it when the
    // server is stopping.
    void park(std::shared_ptr<Link> link)
    {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            link->parkedAt = Clock::now();
            const std::size_t ofAddress = ++perAddress_[link->address];
            parked_.push_back(std::move(link));
            // Over a bound the oldest connection of the address with the most goes: a client
            // opening many pushes out its own first.
            if (parked_.size() > server_.limits_.maxWaiting || ofAddress > server_.limits_.maxWaitingPerAddress)
                evictLocked();
        }
        wake();
    }

    // Closes the oldest waiting connection of the address that has the most waiting; false
    // when none waits.
    bool evictOne()
    {
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || parked_.empty()) return false;
            evictLocked();
        }
        wake();
        return true;
    }

    // Closes every waiting connection; no job is handed to the workers after this.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        wake();
        if (thread_.joinable()) thread_.join();
        parked_.clear();
        perAddress_.clear();
        if (wake_[0] >= 0) ::close(wake_[0]);
        if (wake_[1] >= 0) ::close(wake_[1]);
        wake_[0] = wake_[1] = -1;
    }

    void shutdownPool() { pool_->shutdown(); }

    // A turn was given back that a waiting request may take.
    void nudge() { wake(); }

private:
    void wake()
    {
        const char byte = 0;
        if (wake_[1] >= 0) [[maybe_unused]]
            auto n = ::write(wake_[1], &byte, 1);
    }

    void forgetLocked(const Link &link)
    {
        auto it = perAddress_.find(link.address);
        if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
    }

    void evictLocked()
    {
        std::string biggest;
        std::size_t most = 0;
        for (const auto &[address, count] : perAddress_)
            if (count > most) most = count, biggest = address;
        for (auto it = parked_.begin(); it != parked_.end(); ++it)
            if ((*it)->address == biggest) {
                forgetLocked(**it);
                parked_.erase(it);
                return;
            }
    }

    void refuseBody(Link &link, int status, Clock::time_point now)
    {
        const std::string answer = refusal(status);
        [[maybe_unused]] const auto sent = ::send(link.sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(link.sock, SHUT_WR);
        link.slot.reset();
        link.wait = Link::Wait::Drain;
        link.in.clear();
        link.in.shrink_to_fit();
        link.drained = 0;
        link.due = now + kDrainTime;
    }

    // The rest of an answer is sent: what was to follow it. True when the next request has
    // arrived whole (read ahead meanwhile) for a worker; `close` when the connection ends.
    bool answered(Link &link, Clock::time_point now, bool &close)
    {
        link.answer.reset();
        switch (link.after) {
        case Link::After::Close: close = true; return false;
        case Link::After::Drain:
            ::shutdown(link.sock, SHUT_WR);
            link.wait = Link::Wait::Drain;
            link.in.clear();
            link.in.shrink_to_fit();
            link.drained = 0;
            link.due = now + kDrainTime;
            return false;
        case Link::After::Next: break;
        }
        link.nextRequest(server_.limits_.headerTimeout, server_.limits_.keepAliveTimeout);
        return server_.arrived(link);
    }

    void run()
    {
        std::vector<pollfd> fds;
        std::vector<std::shared_ptr<Link>> links;
        char chunk[16 * 1024];
        while (true) {
            Clock::time_point nextDue = Clock::now() + kSlice;
            {
                std::lock_guard lock(mutex_);
                if (stopped_) return;
                links.assign(parked_.begin(), parked_.end());
            }
            fds.clear();
            fds.push_back(pollfd{wake_[0], POLLIN, 0});
            for (const auto &link : links) {
                // One waiting for its turn is watched only for its client going away.
                const short events = link->wait == Link::Wait::Answer ? POLLOUT
                                     : link->wait == Link::Wait::Turn ? POLLRDHUP
                                                                      : POLLIN;
                fds.push_back(pollfd{link->sock, events, 0});
                nextDue = std::min(nextDue, link->due);
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextDue - Clock::now());
            const int rc = ::poll(fds.data(), fds.size(), int(std::max<std::int64_t>(0, wait.count())));
            if (rc < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fds[0].revents & POLLIN)
                while (::read(wake_[0], chunk, sizeof chunk) > 0) {}
            const auto now = Clock::now();
            std::vector<std::shared_ptr<Link>> done; // closed
            std::vector<std::shared_ptr<Link>> arrived; // for a worker
            for (std::size_t i = 0; i < links.size(); ++i) {
                Link &link = *links[i];
                bool close = false;
                bool ready = false;
                const std::size_t room =
                    std::max(server_.limits_.maxHeaderBytes + server_.limits_.waitedBodyBytes + 1, link.needed);
                if (link.wait == Link::Wait::Turn) {
                    if (rc > 0 && fds[i + 1].revents != 0) {
                        close = true;
                    } else if ((link.turn = server_.slots_->take(link.account, BodySlots::Kind::Turn))) {
                        link.wait = Link::Wait::Request;
                        ready = true;
                    } else if (now >= link.due) {
                        refuseBody(link, 503, now);
                    }
                } else if (link.wait == Link::Wait::Answer) {
                    if (rc > 0 && fds[i + 1].revents != 0) {
                        close = !link.sendHeld(fileBuffer_.data());
                        if (!close && link.out.empty()) ready = answered(link, now, close);
                    }
                    // Held to the least rate alone, by what its client has taken: a client on a
                    // slow line takes long over a long answer, but takes some all the time.
                    if (!close && !ready && now >= link.due) link.due = link.answerDue(server_.limits_);
                } else if (rc > 0 && fds[i + 1].revents != 0
                           && (link.wait == Link::Wait::Drain || link.in.size() < room)) {
                    // Read what has come, up to what a request may bring before a worker
                    // takes it (more than the header's limit is refused from what is in).
                    // A larger body is read straight into its buffer.
                    const std::size_t want =
                        link.wait == Link::Wait::Drain ? sizeof chunk : std::min(kBodyRead, room - link.in.size());
                    ssize_t n;
                    if (want <= sizeof chunk || link.wait == Link::Wait::Drain) {
                        n = ::recv(link.sock, chunk, std::min(want, sizeof chunk), MSG_DONTWAIT);
                        if (n > 0 && link.wait != Link::Wait::Drain) link.in.append(chunk, std::size_t(n));
                    } else {
                        const std::size_t before = link.in.size();
                        link.in.resize(before + want);
                        n = ::recv(link.sock, link.in.data() + before, want, MSG_DONTWAIT);
                        link.in.resize(before + std::size_t(std::max<ssize_t>(n, 0)));
                    }
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                        close = true;
                    } else if (n > 0 && link.wait == Link::Wait::Drain) {
                        link.drained += std::size_t(n);
                        close = link.drained >= kDrainBytes;
                    } else if (n > 0) {
                        if (!link.started) {
                            // The header is due within the header time of its first byte.
                            link.started = true;
                            link.due = now + server_.limits_.headerTimeout;
                        }
                        if (link.wait == Link::Wait::Body) {
                            link.transferred += std::size_t(n);
                            link.due = std::min(
                                {link.bodyDue, now + server_.limits_.ioTimeout, link.rateDue(server_.limits_)});
                        }
                        // The room's bytes are counted as they arrive: a header's length alone
                        // holds none of them.
                        if (link.wait == Link::Wait::Body && link.slot && !link.slot->charge(std::size_t(n)))
                            refuseBody(link, 503, now);
                        else
                            ready = server_.arrived(link);
                    }
                }
                if (!close && !ready && now >= link.due) {
                    // A body that stopped short of its length, or came too slowly: the client
                    // is told, instead of a connection ended without a word. An answer not
                    // taken in time is cut off.
                    if (link.wait == Link::Wait::Body)
                        refuseBody(link, 400, now);
                    else
                        close = true;
                }
                if (close)
                    done.push_back(links[i]);
                else if (ready)
                    arrived.push_back(links[i]);
            }
            if (done.empty() && arrived.empty()) continue;
            {
                std::lock_guard lock(mutex_);
                for (auto *group : {&done, &arrived})
                    for (const auto &link : *group) {
                        auto it = std::find(parked_.begin(), parked_.end(), link);
                        if (it == parked_.end()) continue; // evicted meanwhile
                        forgetLocked(*link);
                        parked_.erase(it);
                        if (group == &arrived) server_.toWorker(link);
                    }
            }
        }
    }

    GuardedHttpServer &server_;
    std::vector<char> fileBuffer_ = std::vector<char>(kFileRead);
    std::unique_ptr<httplib::ThreadPool> pool_;
    std::mutex mutex_;
    bool stopped_ = false;
    std::list<std::shared_ptr<Link>> parked_;
    std::map<std::string, std::size_t> perAddress_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

namespace {
// The library's task queue, given each accepted connection. It is taken in on the accepting
// thread itself (process_and_close_socket only hands it to the waiting room), so that no
// accepted connection waits for a worker outside the count of open connections. Shutting down
// closes the waiting connections before the workers finish what they hold.
class GuardedQueue final : public httplib::TaskQueue
{
public:
    explicit GuardedQueue(GuardedHttpServer::WaitingRoom &room) : room_(room) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override
    {
        room_.stop();
        room_.shutdownPool();
    }

private:
    GuardedHttpServer::WaitingRoom &room_;
};

// The socket stream of a worker: reads first what the waiting room read ahead, then the
// socket, each read ending at the body's deadline as well as after a quiet spell. An answer
// is written while the socket has room; once it is full, the rest is kept on the link for
// the waiting room to send, and the worker goes on (see write).
class DeadlineStream final : public httplib::Stream
{
public:
    enum class Phase { Header, Body };

    DeadlineStream(GuardedHttpServer::Link &link, const ConnectionLimits &limits,
                   const std::atomic<socket_t> &listening, GuardedHttpServer::BodySlots &slots)
        : link_(link), limits_(limits), listening_(listening), slots_(slots)
    {}

    void startHeader() { phase_ = Phase::Header; }
    void startBody()
    {
        phase_ = Phase::Body;
        deadline_ = Clock::now() + limits_.bodyTimeout;
        link_.transferStart = Clock::now();
        link_.transferred = 0;
    }
    bool closing() const { return closing_; }
    void setClosing() { closing_ = true; }
    // The answer was cut off (its client took too little of it, or holds too many): the
    // connection ends.
    bool broken() const { return broken_; }
    // The answer counts among its account's from here, not only once its socket is full: a
    // request of the account arriving meanwhile must not take the place of one that is
    // about to wait for its client, which would then be cut off.
    bool answerFor(const std::string &account)
    {
        account_ = account;
        if (slots_.answersFull(account)) return false;
        if (!link_.answer) link_.answer = slots_.take(account, GuardedHttpServer::BodySlots::Kind::Answer);
        return link_.answer != nullptr;
    }
    void answerShared(std::shared_ptr<const void> owner, const char *data, std::size_t size)
    {
        shared_ = std::move(owner);
        sharedData_ = data;
        sharedSize_ = size;
    }
    // The next write is of the file's bytes [at, at + size), not of memory.
    void answerFromFile(std::shared_ptr<const OpenFile> file, std::size_t at)
    {
        file_ = std::move(file);
        fileAt_ = at;
    }
    // Drops what the requests so far have read of the link's bytes.
    void consume()
    {
        link_.in.erase(0, begin_);
        begin_ = 0;
    }

    bool is_readable() const override
    {
        return buffered() > 0 || (phase_ == Phase::Body && waitFor(POLLIN, readLimit()));
    }
    // Writing waits for nothing here: write() keeps what the socket has no room for.
    bool is_writable() const override { return !broken_; }

    ssize_t read(char *ptr, size_t size) override
    {
        if (size == 0) return 0;
        if (buffered() == 0) {
            // The header arrived whole before a worker took it: it never waits for more.
            if (phase_ == Phase::Header) return -1;
            if (!waitFor(POLLIN, readLimit())) return -1;
            consume();
            const std::size_t before = link_.in.size();
            link_.in.resize(before + 16 * 1024);
            ssize_t n;
            do {
                n = ::recv(link_.sock, link_.in.data() + before, 16 * 1024, 0);
            } while (n < 0 && errno == EINTR);
            link_.in.resize(before + std::size_t(std::max<ssize_t>(n, 0)));
            if (n <= 0) return n;
            link_.transferred += std::size_t(n);
        }
        const std::size_t n = std::min(size, buffered());
        std::memcpy(ptr, link_.in.data() + begin_, n);
        begin_ += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (broken_) return -1;
        if (size == 0) return 0;
        if (!writing_) {
            // The answer's least rate counts from its first byte.
            writing_ = true;
            link_.transferStart = Clock::now();
            link_.transferred = 0;
        }
        if (file_) return writeFile(size);
        std::size_t sent = 0;
        if (!link_.out.empty() && !link_.sendHeld(fileBuffer())) return fail();
        if (link_.out.empty()) {
            // Sent at once when the socket has room, as it mostly has.
            const ssize_t n = sendNow(ptr, size);
            if (n < 0) return fail();
            sent = std::size_t(n);
            if (sent == size) return ssize_t(size);
        }
        if (!holdAnswer()) return fail();
        // The rest waits on the link for the waiting room to send it, while the worker goes on:
        // shared bytes as they are, others copied within the account's slice of the room. An
        // answer with no room left is cut off; the worker never waits for its client.
        const std::size_t rest = size - sent;
        Piece piece;
        piece.size = rest;
        if (sharedData_ && ptr >= sharedData_ && ptr + size <= sharedData_ + sharedSize_) {
            piece.owner = shared_;
            piece.shared = ptr + sent;
        } else {
            if (!link_.answer->charge(rest)) return fail();
            piece.own.assign(ptr + sent, rest);
        }
        link_.out.push_back(std::move(piece));
        return ssize_t(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = link_.address;
        port = link_.port;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        if (link_.localPort < 0) addressOf(link_.sock, false, link_.localAddress, link_.localPort);
        ip = link_.localAddress;
        port = link_.localPort;
    }
    socket_t socket() const override { return link_.sock; }

private:
    static char *fileBuffer()
    {
        thread_local std::vector<char> buffer(kFileRead);
        return buffer.data();
    }

    // The socket is full: the answer now counts among its account's that wait for their
    // client, a few at a time. A client holding more is cut off rather than given a worker.
    bool holdAnswer()
    {
        if (!link_.answer)
            link_.answer = slots_.take(account_.empty() ? "@" + link_.address : account_,
                                       GuardedHttpServer::BodySlots::Kind::Answer);
        if (!link_.answer) return false;
        // A send buffer grown to megabytes would hold that much more of each answer in the
        // system's memory, for every client that does not read.
        if (!capped_ && limits_.answerSendBuffer > 0) {
            capped_ = true;
            const int bytes = int(std::min<std::size_t>(limits_.answerSendBuffer, 64 * 1024 * 1024));
            ::setsockopt(link_.sock, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
        }
        return true;
    }

    // `size` bytes of the file, from where answerFromFile said: sent while the socket takes
    // them, the rest left to the waiting room as a range of the file.
    ssize_t writeFile(std::size_t size)
    {
        const auto file = std::move(file_);
        file_.reset();
        std::size_t done = 0;
        if (!link_.out.empty() && !link_.sendHeld(fileBuffer())) return fail();
        while (link_.out.empty() && done < size) {
            char *buffer = fileBuffer();
            ssize_t got;
            do {
                got = ::pread(file->fd, buffer, std::min(kFileRead, size - done), off_t(fileAt_ + done));
            } while (got < 0 && errno == EINTR);
            if (got <= 0) return fail();
            const ssize_t n = sendNow(buffer, std::size_t(got));
            if (n < 0) return fail();
            done += std::size_t(n);
            if (n < got) break;
        }
        if (done == size) return ssize_t(size);
        if (!holdAnswer()) return fail();
        Piece piece;
        piece.owner = file;
        piece.file = file.get();
        piece.at = fileAt_ + done;
        piece.size = size - done;
        link_.out.push_back(std::move(piece));
        return ssize_t(size);
    }

    std::size_t buffered() const { return link_.in.size() - begin_; }
    // A body read here keeps the same least rate as one received in the waiting room.
    Clock::time_point readLimit() const
    {
        return std::min({deadline_, Clock::now() + limits_.ioTimeout, link_.rateDue(limits_)});
    }

    // What the socket takes at once (0 when it is full); -1 when the connection failed.
    ssize_t sendNow(const char *ptr, std::size_t size)
    {
        while (true) {
            const ssize_t n = ::send(link_.sock, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                link_.transferred += std::size_t(n);
                return n;
            }
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }
    ssize_t fail()
    {
        broken_ = true;
        link_.out.clear();
        link_.outSent = 0;
        link_.answer.reset();
        return -1;
    }

    bool waitFor(short events, Clock::time_point until) const
    {
        while (listening_ != INVALID_SOCKET) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{link_.sock, events, 0};
            const int rc = ::poll(&p, 1, int(std::min(left, std::chrono::milliseconds(kSlice)).count()));
            if (rc > 0) return true;
            if (rc < 0 && errno != EINTR) return false;
        }
        return false;
    }

    GuardedHttpServer::Link &link_; // its socket, and its bytes read ahead
    std::size_t begin_ = 0;
    const ConnectionLimits &limits_;
    const std::atomic<socket_t> &listening_;
    GuardedHttpServer::BodySlots &slots_;
    Phase phase_ = Phase::Header;
    Clock::time_point deadline_{};
    bool closing_ = false;
    bool broken_ = false;
    bool writing_ = false;
    bool capped_ = false; // the socket's send buffer is set to answerSendBuffer
    std::shared_ptr<const void> shared_; // the bytes answerShared named
    const char *sharedData_ = nullptr;
    std::size_t sharedSize_ = 0;
    std::shared_ptr<const OpenFile> file_; // the file of the next write
    std::size_t fileAt_ = 0;
    std::string account_;
};

thread_local DeadlineStream *current = nullptr;
thread_local bool releaseMemory = false;
} // namespace

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits) : limits_(limits)
{
    setWorkers(32);
}

GuardedHttpServer::~GuardedHttpServer() = default;

void GuardedHttpServer::setWorkers(std::size_t workers)
{
    // A quarter of the workers at most wait for a request, so that the others stay free.
    maxLingering_ = std::max<std::size_t>(1, workers / 4);
    workers_ = workers;
    new_task_queue = [this, workers]() -> httplib::TaskQueue * {
        slots_ = std::make_unique<BodySlots>(limits_, workers);
        room_ = std::make_unique<WaitingRoom>(*this, workers);
        return new GuardedQueue(*room_);
    };
}

void GuardedHttpServer::toWorker(std::shared_ptr<Link> link)
{
    ++withWorkers_;
    room_->enqueue([this, link = std::move(link)]() mutable {
        serve(std::move(link));
        --withWorkers_;
    });
}

bool GuardedHttpServer::linger(const Link &link)
{
    // A refused request counts as arrived, so only a drained link is not waited for.
    if (link.wait == Link::Wait::Drain) return false;
    if (lingering_.fetch_add(1) >= maxLingering_) {
        --lingering_;
        return false;
    }
    pollfd fd{link.sock, POLLIN, 0};
    constexpr auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kLinger);
    const timespec wait{seconds.count(), long(std::chrono::nanoseconds(kLinger - seconds).count())};
    const int rc = ::ppoll(&fd, 1, &wait, nullptr);
    --lingering_;
    return rc > 0 && (fd.revents & POLLIN) != 0;
}

void GuardedHttpServer::headerRead()
{
    if (current) current->startBody();
}

void GuardedHttpServer::closeAfterAnswer()
{
    if (current) current->setClosing();
}

void GuardedHttpServer::releaseMemoryAfterAnswer()
{
    releaseMemory = true;
}

bool GuardedHttpServer::answerFor(const std::string &account)
{
    return !current || current->answerFor(account);
}

void GuardedHttpServer::answerShared(std::shared_ptr<const void> owner, const char *data, std::size_t size)
{
    if (current) current->answerShared(std::move(owner), data, size);
}

GuardedHttpServer::FileWriter GuardedHttpServer::answerFromFile(int fd, std::size_t size)
{
    auto file = std::make_shared<const OpenFile>(fd);
    return [file, size](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
        length = std::min(length, size - std::min(offset, size));
        if (length == 0) return false;
        if (current) {
            // The stream sends it from the file; what it is handed here is never read.
            static const char unread = 0;
            current->answerFromFile(file, offset);
            return sink.write(&unread, length);
        }
        std::vector<char> chunk(std::min(length, kFileRead));
        const ssize_t got = ::pread(file->fd, chunk.data(), chunk.size(), off_t(offset));
        return got > 0 && sink.write(chunk.data(), std::size_t(got));
    };
}

void GuardedHttpServer::tuneAllocator()
{
    // Only the trimming: Server::start sets the mapping threshold (1 MiB) for every process.
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
}

void GuardedHttpServer::tuneListener()
{
    const socket_t sock = svr_sock_;
    if (sock == INVALID_SOCKET) return;
    ::listen(sock, SOMAXCONN);
    // Small answers on a kept-alive connection must not wait for the peer's delayed ACK. Set
    // once here: every accepted connection inherits it.
    int noDelay = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
}

bool GuardedHttpServer::arrived(Link &link) const
{
    if (link.wait == Link::Wait::Drain) return false;
    if (link.refusal != 0) return true;
    if (link.needed > 0) return link.in.size() >= link.needed;
    // Searched on from where the last search ended: a header trickled a byte at a time must
    // not be scanned whole for every byte.
    const std::size_t end = link.in.find("\r\n\r\n", link.searched >= 3 ? link.searched - 3 : 0);
    link.searched = link.in.size();
    const Arrival a = judge(link.in, end, limits_);
    if (a.kind == Arrival::Partial) return false;
    if (a.kind == Arrival::Refused) {
        link.refusal = a.status;
        return true;
    }
    link.needed = a.headerEnd + a.bodyWaited;
    link.headerEnd = a.headerEnd;
    if (a.largerBody > 0 && bodyGate_) {
        // Judged on a worker, from its header alone (what that refuses is answered as now);
        // it is waited for only once let in.
        link.needed = a.headerEnd;
        if (!headerCheck_ || !headerCheck_(requestOfHeader(std::string_view(link.in).substr(0, a.headerEnd)))) {
            link.gate = Link::Gate::Pending;
            link.bodyLength = a.largerBody;
            link.expectLine = a.expectLine;
            link.expectLength = a.expectLength;
        }
        return true;
    }
    if (link.in.size() >= link.needed) return true;
    // A body that will not be read is not waited for.
    if (headerCheck_ && headerCheck_(requestOfHeader(std::string_view(link.in).substr(0, a.headerEnd)))) {
        link.needed = a.headerEnd;
        return true;
    }
    if (a.expectLength > 0) {
        // The client waits to be asked for its body: asked here, and the header passed on
        // without the question, so that it is not asked twice.
        static constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const auto n = ::send(link.sock, proceed.data(), proceed.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        link.in.erase(a.expectLine, a.expectLength);
        link.needed -= a.expectLength;
    }
    if (link.wait != Link::Wait::Body) link.waitForBody(limits_, link.in.size() - (link.needed - a.bodyWaited));
    return false;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    // On the accepting thread: the connection goes to the waiting room at once.
    if (!room_) {
        ::close(sock);
        return true;
    }
    if (limits_.maxConnections > 0 && links_ >= limits_.maxConnections && !room_->evictOne()) {
        // Over the budget with nobody waiting to make room for it: answered now rather than
        // left in the listening queue. What the client sent already is read first, so that
        // closing does not reset the connection before the answer is read.
        char chunk[16 * 1024];
        while (::recv(sock, chunk, sizeof chunk, MSG_DONTWAIT) > 0) {}
        const std::string answer = refusal(503);
        [[maybe_unused]] const auto n = ::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(sock, SHUT_WR);
        ::close(sock);
        return true;
    }
    auto link = std::make_shared<Link>(sock, links_);
    link->requestsLeft = std::max<std::size_t>(1, limits_.keepAliveMaxRequests);
    // The first request's header is due within the header time of the connection's start.
    link->due = Clock::now() + limits_.headerTimeout;
    link->started = true;
    // A client sends its request as soon as it is connected, and a short one is often in by
    // now: it goes to a worker at once, without a round through the waiting room.
    char chunk[16 * 1024];
    const ssize_t n = ::recv(sock, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
        link->in.append(chunk, std::size_t(n));
        if (arrived(*link)) {
            toWorker(std::move(link));
            return true;
        }
    }
    // Not in yet: a free worker waits a moment for it, unless enough of them already wait.
    // Never queued behind busy workers: there it could not be closed to make room for
    // another, as a connection in the waiting room can.
    if (n != 0 && lingering_ < maxLingering_ && withWorkers_ < workers_) {
        toWorker(std::move(link));
        return true;
    }
    room_->park(std::move(link));
    return true;
}

void GuardedHttpServer::serve(std::shared_ptr<Link> link)
{
    auto toRoom = [this, &link] {
        if (room_) room_->park(std::move(link));
    };
    auto drainThenClose = [&] {
        // The client may still be sending what will never be read: the answer goes first,
        // then its bytes are dropped for a moment in the waiting room, not here.
        ::shutdown(link->sock, SHUT_WR);
        link->wait = Link::Wait::Drain;
        link->slot.reset();
        link->in.clear();
        link->in.shrink_to_fit();
        link->due = Clock::now() + kDrainTime;
        toRoom();
    };
    bool lingered = false; // once per request: a trickling client goes to the waiting room
    while (link && link->requestsLeft > 0) {
        // Whatever has come meanwhile, unless the request is in already.
        bool ended = false;
        char chunk[16 * 1024];
        while (!arrived(*link)
               && link->in.size() <= std::max(limits_.maxHeaderBytes + limits_.waitedBodyBytes, link->needed)) {
            const ssize_t n = ::recv(link->sock, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n <= 0) {
                ended = n == 0;
                break;
            }
            link->in.append(chunk, std::size_t(n));
            link->started = true;
        }
        if (!arrived(*link)) {
            // The client hung up before a whole request: closed here, without the waiting room.
            if (ended) return;
            if (!lingered && linger(*link)) {
                lingered = true;
                continue;
            }
            toRoom();
            return;
        }
        lingered = false;
        if (link->refusal != 0) {
            const std::string answer = refusal(link->refusal);
            [[maybe_unused]] const auto n = ::send(link->sock, answer.data(), answer.size(), MSG_NOSIGNAL);
            drainThenClose();
            return;
        }
        if (link->gate == Link::Gate::Pending) {
            // A larger body: its header is judged here (the account, the route's permission)
            // before a byte of the body is read.
            link->gate = Link::Gate::Passed;
            const BodyVerdict verdict =
                bodyGate_(requestOfHeader(std::string_view(link->in).substr(0, link->headerEnd)));
            const bool inWorker = verdict.kind == BodyVerdict::InWorker;
            // An account whose answers wait for it is refused before its body too: the
            // request would be refused once the body is in.
            if (verdict.kind != BodyVerdict::Refused && !slots_->answersFull(verdict.account))
                link->slot =
                    slots_->take(verdict.account, inWorker ? BodySlots::Kind::WorkerBody : BodySlots::Kind::RoomBody);
            if (verdict.kind == BodyVerdict::Refused || !link->slot) {
                const std::string answer = verdict.kind == BodyVerdict::Refused
                                               ? answerClosing(verdict.status, verdict.contentType, verdict.body)
                                               : refusal(503);
                [[maybe_unused]] const auto n = ::send(link->sock, answer.data(), answer.size(), MSG_NOSIGNAL);
                drainThenClose();
                return;
            }
            if (!inWorker) {
                // Received in the waiting room like a small body.
                if (link->expectLength > 0) {
                    static constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
                    [[maybe_unused]] const auto n =
                        ::send(link->sock, proceed.data(), proceed.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    link->in.erase(link->expectLine, link->expectLength);
                    link->headerEnd -= link->expectLength;
                }
                // Not reserved at its declared length: the room counts what has arrived.
                link->needed = link->headerEnd + link->bodyLength;
                const std::size_t arrivedBody = std::min(link->in.size() - link->headerEnd, link->bodyLength);
                if (!link->slot->charge(arrivedBody)) {
                    const std::string answer = refusal(503);
                    [[maybe_unused]] const auto n = ::send(link->sock, answer.data(), answer.size(), MSG_NOSIGNAL);
                    drainThenClose();
                    return;
                }
                link->waitForBody(limits_, arrivedBody);
                continue;
            }
        }

        if (accountOf_ && !link->turn) {
            const std::size_t end = link->in.find("\r\n\r\n");
            std::string account = accountOf_(requestOfHeader(std::string_view(link->in).substr(0, end + 4)));
            if (!account.empty() && !(link->turn = slots_->take(account, BodySlots::Kind::Turn))) {
                // Its account has its share of the workers: it waits for a turn in the
                // waiting room, not on this one.
                link->account = std::move(account);
                link->wait = Link::Wait::Turn;
                link->due = Clock::now() + limits_.ioTimeout;
                toRoom();
                return;
            }
        }

        dropRanges(link->in);
        DeadlineStream stream(*link, limits_, svr_sock_, *slots_);
        current = &stream;
        stream.startHeader();
        bool closed = false;
        // An HTTP/1.0 connection ends after its answer, which then says so.
        const std::string_view requestLine(link->in.data(), link->in.find("\r\n"));
        const bool last = link->requestsLeft == 1 || requestLine.ends_with(" HTTP/1.0");
        const bool ok = process_request(stream, last, closed, nullptr);
        current = nullptr;
        stream.consume();
        link->slot.reset();
        // A whole answer gives its place among its account's back at once: the client has it,
        // and may already be asking again on another connection.
        if (!stream.broken() && link->out.empty()) link->answer.reset();
        if (link->turn) {
            const bool othersWait = slots_->turnsFull(link->turn->account());
            link->turn.reset();
            if (othersWait && room_) room_->nudge();
        }
        --link->requestsLeft;
        if (releaseMemory) {
            releaseMemory = false;
#if !defined(__SANITIZE_ADDRESS__)
            // Not under AddressSanitizer: its allocator stands in for glibc's, whose trim then
            // walks heaps that were never set up.
            ::malloc_trim(0);
#endif
        }
        if (stream.broken()) return;
        if (!link->out.empty()) {
            // The client has not taken the whole answer yet: the waiting room sends the rest as
            // it does, within the answer's time, and then goes on as the worker would have.
            link->after = stream.closing()          ? Link::After::Drain
                          : (!ok || closed || last) ? Link::After::Close
                                                    : Link::After::Next;
            link->wait = Link::Wait::Answer;
            link->due = link->answerDue(limits_);
            toRoom();
            return;
        }
        link->answer.reset();
        if (stream.closing()) {
            drainThenClose();
            return;
        }
        if (!ok || closed || last) return;
        // Idle until the next request begins; its header is then due within the header time.
        link->nextRequest(limits_.headerTimeout, limits_.keepAliveTimeout);
    }
}

} // namespace pubserver
