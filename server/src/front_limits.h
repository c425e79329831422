#pragma once
// The figures the HTTP front holds every connection to.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace pubserver {

// What a request refused for want of room (503) is told.
inline constexpr std::string_view kBusyText = "الخادم مشغول حالياً، حاول مرة أخرى بعد قليل";

struct FrontLimits
{
    std::chrono::milliseconds headerTimeout{10000}; // request line and every field
    std::chrono::milliseconds bodyTimeout{120000}; // the body, from the end of the header
    std::chrono::milliseconds keepAliveTimeout{5000}; // idle wait for the next request
    // A body falling silent this long is answered 400; a request waiting this long for its
    // account's turn on the workers is answered 503.
    std::chrono::milliseconds ioTimeout{10000};
    std::size_t keepAliveMaxRequests = 100;
    std::size_t maxHeaderBytes = 64 * 1024; // request line and fields; above: 414 or 431
    // Bodies above this are judged on a worker (account, permission) before they are read,
    // a few at a time per account.
    std::size_t judgedBodyBytes = 64 * 1024;
    std::size_t maxBodiesPerAccount = 8;
    // Open client connections, below the open-files limit: over it a new connection makes
    // room by closing the oldest waiting one of the address holding the most, and is answered
    // 503 at once when none waits. 0: no bound of its own.
    std::size_t maxConnections = 0;
    std::size_t workers = 32;
    std::size_t ioThreads = 2;
    // Requests of one account on workers at once (0: a quarter of the workers); past its
    // first, an account's request also waits while the accounts' requests hold half of them.
    // Writes hold half the workers at most (0: half), so that reads and pings always find one.
    std::size_t maxWorkersPerAccount = 0;
    std::size_t maxWriters = 0;
    // Raw uploads being received at once, in all (0: a quarter of the workers).
    std::size_t maxUploads = 0;
    // Answers unfinished at once per account (being made or on their way to the client).
    std::size_t maxAnswersPerAccount = 8;
    // Bytes of one answer waiting in memory for its client; the rest waits in a file.
    std::size_t answerMemoryBytes = 1024 * 1024;
    // Bytes held for clients beyond that, in all: the answers' files on the data folder's
    // disk and the kept answers still being sent (each version once per account). Shared out
    // among the accounts holding some; an account at its share is refused (503) before
    // another answer of it is made.
    std::size_t heldAnswerBytes = std::size_t(1) << 30;
    // The send buffer of a connection (0: the system's).
    std::size_t sendBuffer = 256 * 1024;
    // A larger body or an answer goes at this many bytes a second at least, after the grace
    // (0: no least rate); a slower one is ended.
    std::chrono::milliseconds slowTransferGrace{10000};
    std::size_t minTransferRate = 8 * 1024;
    std::filesystem::path spoolDir; // where answers and uploads wait in unlinked files
};

} // namespace pubserver
