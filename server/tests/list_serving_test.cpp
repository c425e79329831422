// The server's own process serving a long list: the answer goes out in pieces that the HTTP
// library copies twice more. With the allocator's defaults each of those blocks went back to
// the system when freed and was faulted in again for the next piece: about two page faults
// for every page of the answer, most of the time a list took to serve.
#include "server_fixture.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

using namespace testing_server;
using namespace std::chrono_literals;

namespace {
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Minor page faults of a process so far (/proc/PID/stat, field 10).
long minorFaults(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold blanks: count fields after its closing one.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 10; ++i)
        fields >> field;
    return std::stol(field);
}
} // namespace

TEST(ListServing, ALongListIsServedWithoutFaultingItsPiecesInAgain)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator takes the place of the one measured here";
#endif
    const std::filesystem::path dir = makeTempDir();
    const int port = freePort();
    const std::string portText = std::to_string(port);
    const std::string dataDir = dir.string();
    const char *argv[] = {PUBLISHING_SERVER_BINARY, "--port", portText.c_str(), "--data-dir", dataDir.c_str(), nullptr};
    std::vector<std::string> environment{"PUBLISHING_ADMIN_PASSWORD=serving-test-password"};
    for (char **e = environ; *e; ++e) {
        if (std::string_view(*e).rfind("PUBLISHING_ADMIN_PASSWORD=", 0) != 0) environment.emplace_back(*e);
    }
    std::vector<char *> envp;
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, PUBLISHING_SERVER_BINARY, nullptr, nullptr, const_cast<char **>(argv), envp.data()),
              0);
    struct Stop
    {
        pid_t pid;
        std::filesystem::path dir;
        ~Stop()
        {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } stop{pid, dir};

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        if (auto ping = client.Get("/api/ping"); ping && ping->status == 200)
            up = true;
        else
            std::this_thread::sleep_for(25ms);
    }
    ASSERT_TRUE(up) << "the server did not start";
    const auto login = client.Post("/api/auth/login", R"({"username":"admin","password":"serving-test-password"})",
                                   "application/json");
    ASSERT_TRUE(login && login->status == 200);
    const httplib::Headers auth{{"Authorization", "Bearer " + Json::parse(login->body).at("token").get<std::string>()}};

    // About 3 MB of books.
    const std::string author(10000, 'a');
    for (int i = 0; i < 300; ++i) {
        Json record = book("b-" + std::to_string(i), "كتاب " + std::to_string(i), 1);
        record["authorName"] = author;
        const auto saved = client.Post("/api/books", auth, record.dump(), "application/json");
        ASSERT_TRUE(saved && saved->status == 201) << (saved ? saved->body : "no answer");
    }
    std::size_t bytes = 0;
    for (int i = 0; i < 3; ++i) {
        const auto list = client.Get("/api/books", auth);
        ASSERT_TRUE(list && list->status == 200);
        bytes = list->body.size();
    }
    ASSERT_GT(bytes, std::size_t(3'000'000));

    constexpr int kReads = 10;
    const long before = minorFaults(pid);
    for (int i = 0; i < kReads; ++i) {
        const auto list = client.Get("/api/books", auth);
        ASSERT_TRUE(list && list->status == 200 && list->body.size() == bytes);
    }
    const double faultsPerPage = double(minorFaults(pid) - before) / kReads / (double(bytes) / 4096);
    // Measured here: 2.36 with the allocator's defaults, 0.40 set up for serving.
    EXPECT_LT(faultsPerPage, 1.0);
}
