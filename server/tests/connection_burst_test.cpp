// New connections that arrive together: the desktop client opens its parallel connections at
// once, and an office has several clients. The listening queue held five, so the rest of a
// burst had their first packet dropped and waited a second for it to be sent again.
#include "server_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace testing_server;
using namespace std::chrono_literals;

class ConnectionBurstTest : public ServerTest
{};

TEST_F(ConnectionBurstTest, ABurstOfNewConnectionsIsTakenAtOnce)
{
    constexpr int kBurst = 64;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    std::vector<pollfd> sockets;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kBurst; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockets.push_back(pollfd{fd, POLLOUT, 0});
        const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ASSERT_TRUE(result == 0 || errno == EINPROGRESS) << std::strerror(errno);
    }
    // Each connection is established when it can be written to.
    int open = 0;
    std::vector<bool> done(sockets.size(), false);
    while (open < kBurst && std::chrono::steady_clock::now() - started < 3s) {
        std::vector<pollfd> waiting;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            if (!done[i]) {
                waiting.push_back(sockets[i]);
                which.push_back(i);
            }
        }
        ASSERT_GE(::poll(waiting.data(), waiting.size(), 50), 0);
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            if (waiting[k].revents == 0) continue;
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(waiting[k].fd, SOL_SOCKET, SO_ERROR, &error, &length);
            EXPECT_EQ(error, 0) << std::strerror(error);
            done[which[k]] = true;
            ++open;
        }
    }
    const auto took = std::chrono::steady_clock::now() - started;
    for (const pollfd &socket : sockets)
        ::close(socket.fd);
    EXPECT_EQ(open, kBurst);
    // A dropped first packet is sent again after a second; a loaded machine needs far less.
    EXPECT_LT(took, 700ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    // And the server goes on answering.
    EXPECT_EQ(get("/ping").status, 200);
}
