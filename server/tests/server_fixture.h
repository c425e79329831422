#pragma once
// A fresh server per test on 127.0.0.1 (any free port) in a temporary data folder, and
// small HTTP helpers that speak to it the way the client does.
#include "json.h"
#include "publishing_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace testing_server {

using pubserver::Json;

struct Reply
{
    int status = 0;
    std::string body;
    std::string contentType;
    std::string etag;
    Json json() const;
};

std::filesystem::path makeTempDir();

// Whole milliseconds since `start`, on the steady clock.
inline std::chrono::milliseconds elapsedSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// How many times longer the sanitizer build may take for the same work: OpenSSL's password
// hash allocates on every round, and each allocation costs many times more under it (a
// server's first start took 20 s instead of 1 s). Waits for work of a known size scale by it.
// ThreadSanitizer slows every memory access alike.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSlowdown = 10;
#else
inline constexpr int kSlowdown = 1;
#endif

class ServerTest : public ::testing::Test
{
protected:
    static constexpr const char *kAdminPassword = "admin-secret-1";

    void SetUp() override;
    void TearDown() override;
    // Settings for the server of this test; tests may change them before startServer().
    virtual void adjust(pubserver::ServerConfig &) {}
    void startServer();
    void stopServer();

    std::string login(const std::string &username, const std::string &password);
    Reply loginReply(const std::string &username, const std::string &password);

    // Requests with the JSON content type and, while `token` is set, the bearer header.
    Reply get(const std::string &path);
    Reply post(const std::string &path, const Json &body);
    Reply put(const std::string &path, const Json &body);
    Reply putEmpty(const std::string &path); // JSON content type, no body
    Reply del(const std::string &path);
    Reply send(const std::string &method, const std::string &path, const std::optional<std::string> &body,
               const std::map<std::string, std::string> &headers);
    // The trial balance's debit and credit totals agree.
    void expectBalancedTrialBalance();

    std::filesystem::path dataDir;
    pubserver::ServerConfig config;
    std::unique_ptr<pubserver::Server> server;
    std::string token;
};

// A plain TCP connection to the server, for requests no HTTP client would send.
class RawConnection
{
public:
    // From `source` (any loopback address stands for another client machine), with a receive
    // buffer of about `receiveBuffer` bytes (0: the system's), as a client that reads slowly.
    explicit RawConnection(int port, const char *source = "127.0.0.1", int receiveBuffer = 0);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;
    bool connected() const { return fd_ >= 0; }
    bool send(const std::string &bytes); // false once the server has closed
    // What arrives until the server closes or `wait` passes without a byte.
    std::string readAll(std::chrono::milliseconds wait);
    // At most `most` bytes of what has come within `wait`; empty once the server has closed.
    std::string readSome(std::size_t most, std::chrono::milliseconds wait);
    // True when the server has closed the connection within `wait`.
    bool closedWithin(std::chrono::milliseconds wait);

private:
    int fd_ = -1;
};

// The status of an HTTP answer's first line; 0 when there is none.
int statusOf(const std::string &answer);

// Records as the client writes them.
Json book(const std::string &id, const std::string &name, int quantity, double price = 100.0);
Json client(const std::string &id, const std::string &name, bool supplier = false);
// Adds `count` books ("/api/books") or clients ("/api/clients") of about `size` bytes each,
// several at a time, ids "r-0" on; every one must be stored.
void addRecords(int port, const std::string &token, const std::string &path, int count, std::size_t size);
Json saleLine(const std::string &id, const std::string &bookId, int quantity, double price = 100.0);
// A treasury movement as the treasury screen writes it ("إيراد" income, "مصاريف" expense).
Json treasuryMovement(const std::string &id, const std::string &type, double amount, const std::string &date,
                      Json clientId = nullptr, Json clientName = nullptr, Json accountId = nullptr);
// A document's save body ({"invoice": header, "items": lines} and the like) whose header
// carries the total, net and currency net the client works out from its lines, discounts
// and factors.
Json withTotals(Json body);

// SQL that takes a file's documents back to before they kept their journal entries' ids, and
// the same for the treasury, bank and journal tables (a file that still has them).
inline constexpr const char *kDocumentsBeforeEntryIds =
    "ALTER TABLE sales_invoices DROP COLUMN entry_id; ALTER TABLE sales_returns DROP COLUMN entry_id;"
    "ALTER TABLE purchase_invoices DROP COLUMN entry_id; ALTER TABLE purchase_returns DROP COLUMN entry_id;";
inline constexpr const char *kLedgerBeforeEntryIds =
    "ALTER TABLE house_movements DROP COLUMN entry_id; ALTER TABLE bank_movements DROP COLUMN entry_id;"
    "CREATE INDEX journal_entries_source ON journal_entries(source_id);";

} // namespace testing_server
