#include "guarded_http.h"

#include <malloc.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pubserver {

namespace {
using Clock = std::chrono::steady_clock;
// Waits are cut into slices so that a stopping server is noticed soon.
constexpr auto kSlice = std::chrono::milliseconds(100);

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

// A socket stream whose reads end at a deadline as well as after a quiet spell.
class DeadlineStream final : public httplib::Stream
{
public:
    enum class Phase { Header, Body };

    DeadlineStream(socket_t sock, const ConnectionLimits &limits, const std::atomic<socket_t> &listening)
        : sock_(sock), limits_(limits), listening_(listening)
    {
    }

    // Starts a request: the header must be complete by `deadline`.
    void startHeader(Clock::time_point deadline)
    {
        phase_ = Phase::Header;
        headerBytes_ = 0;
        deadline_ = deadline;
    }
    void startBody()
    {
        phase_ = Phase::Body;
        deadline_ = Clock::now() + limits_.bodyTimeout;
    }
    bool closing() const { return closing_; }
    void setClosing() { closing_ = true; }
    bool headerExpired() const { return headerExpired_; }

    // True when a request has begun to arrive before `until`.
    bool waitForRequest(Clock::time_point until)
    {
        if (buffered() > 0) return true;
        return waitFor(POLLIN, until);
    }

    // Reads and drops what the client still sends, for a short while, so that closing
    // with unread data does not reset the connection before the answer is read.
    void drain()
    {
        ::shutdown(sock_, SHUT_WR);
        const auto until = Clock::now() + std::chrono::seconds(1);
        std::size_t dropped = 0;
        char chunk[16 * 1024];
        while (dropped < 4 * 1024 * 1024 && waitFor(POLLIN, until)) {
            const ssize_t n = ::recv(sock_, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            dropped += std::size_t(n);
        }
    }

    bool is_readable() const override { return buffered() > 0 || waitFor(POLLIN, readLimit()); }
    bool is_writable() const override { return waitFor(POLLOUT, Clock::now() + limits_.ioTimeout); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (size == 0) return 0;
        if (buffered() == 0) {
            const auto limit = readLimit();
            if (!waitFor(POLLIN, limit)) {
                // The library answers a header cut short and would read what follows as the
                // next request, with a deadline of its own: a trickling client would keep
                // its worker for every request the connection allows.
                if (phase_ == Phase::Header && limit == deadline_) headerExpired_ = true;
                return -1;
            }
            ssize_t n;
            do {
                n = ::recv(sock_, buffer_, sizeof buffer_, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            begin_ = 0;
            end_ = std::size_t(n);
        }
        const std::size_t n = std::min(size, buffered());
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        if (phase_ == Phase::Header && (headerBytes_ += n) > limits_.maxHeaderBytes) return -1;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!waitFor(POLLOUT, Clock::now() + limits_.ioTimeout)) return -1;
        ssize_t n;
        do {
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { addressOf(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { addressOf(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    std::size_t buffered() const { return end_ - begin_; }
    Clock::time_point readLimit() const { return std::min(deadline_, Clock::now() + limits_.ioTimeout); }

    bool waitFor(short events, Clock::time_point until) const
    {
        while (listening_ != INVALID_SOCKET) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{sock_, events, 0};
            const int rc = ::poll(&p, 1, int(std::min(left, std::chrono::milliseconds(kSlice)).count()));
            if (rc > 0) return true;
            if (rc < 0 && errno != EINTR) return false;
        }
        return false;
    }

    socket_t sock_;
    const ConnectionLimits &limits_;
    const std::atomic<socket_t> &listening_;
    Phase phase_ = Phase::Header;
    std::size_t headerBytes_ = 0;
    Clock::time_point deadline_{};
    bool closing_ = false;
    bool headerExpired_ = false;
    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

thread_local DeadlineStream *current = nullptr;
thread_local bool releaseMemory = false;
} // namespace

void GuardedHttpServer::headerRead()
{
    if (current) current->startBody();
}

void GuardedHttpServer::closeAfterAnswer()
{
    if (current) current->setClosing();
}

void GuardedHttpServer::releaseMemoryAfterAnswer() { releaseMemory = true; }

void GuardedHttpServer::tuneAllocator()
{
    // Only the trimming: Server::start sets the mapping threshold (1 MiB) for every process.
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
}

void GuardedHttpServer::widenListenQueue()
{
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    // Small answers on a kept-alive connection must not wait for the peer's delayed ACK.
    int noDelay = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    DeadlineStream stream(sock, limits_, svr_sock_);
    current = &stream;
    bool ok = false;
    // The first request's header is due within the header time of the connection's start;
    // a later one's within the header time of its first byte.
    auto due = Clock::now() + limits_.headerTimeout;
    for (std::size_t left = limits_.keepAliveMaxRequests; left > 0; --left) {
        if (!stream.waitForRequest(due)) break;
        if (left != limits_.keepAliveMaxRequests) due = Clock::now() + limits_.headerTimeout;
        stream.startHeader(due);
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        if (releaseMemory) {
            releaseMemory = false;
            ::malloc_trim(0);
        }
        // Nothing is drained for a client that could not send a header in time.
        if (stream.headerExpired()) break;
        if (stream.closing()) {
            stream.drain();
            break;
        }
        if (!ok || closed) break;
        due = Clock::now() + limits_.keepAliveTimeout;
    }
    current = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace pubserver
