#pragma once
// What every request handler shares: settings, storage, token signer, login brake.
#include "auth.h"
#include "database.h"
#include "disk_reserve.h"
#include "publishing_server.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pubserver {

class Backups;
class KeptList;

// One kept answer: its plain bytes, and its gzip form made once, for the first peer that
// asks for it, then sent as it is to every other. Counted by its plain bytes: a list's gzip
// form is about a tenth of them.
class KeptAnswer
{
public:
    explicit KeptAnswer(std::string plain) : plain_(std::move(plain)) {}
    const std::string &plain() const { return plain_; }
    // Made on up to `threads` threads by the first call.
    const std::string &gzipped(unsigned threads) const;
    // The plain bytes' room for another answer, once nobody sends this one any more.
    std::string takePlain() { return std::move(plain_); }

private:
    std::string plain_;
    mutable std::once_flag gzipping_;
    mutable std::string gzipped_;
};

// Answers of short lists kept whole between requests (keyed by route and query), each with
// the version its table had before its rows were read: a kept answer is served only while
// the table is still at that version. A commit raises it before its writer is answered, so
// a read sent after a write was answered never gets an answer read before that write.
class KeptAnswers
{
public:
    using Answer = std::shared_ptr<const KeptAnswer>;
    KeptAnswers(TableVersions &versions, std::size_t maxBytes) : versions_(versions), maxBytes_(maxBytes) {}

    Answer find(const std::string &key, const char *table)
    {
        std::lock_guard lock(mutex_);
        auto it = kept_.find(key);
        if (it == kept_.end()) return nullptr;
        if (it->second.version != versions_.of(table)) {
            bytes_ -= it->second.answer->plain().size();
            kept_.erase(it);
            return nullptr;
        }
        return it->second.answer;
    }
    // `version`: the table's, read before the answer's rows were.
    void keep(const std::string &key, const char *table, std::uint64_t version, Answer answer)
    {
        std::lock_guard lock(mutex_);
        // A commit came between: what was read may be older than what it wrote.
        if (answer->plain().size() > maxBytes_ || versions_.of(table) != version) return;
        if (auto it = kept_.find(key); it != kept_.end()) {
            bytes_ -= it->second.answer->plain().size();
            kept_.erase(it);
        }
        if (bytes_ + answer->plain().size() > maxBytes_) {
            kept_.clear();
            bytes_ = 0;
        }
        bytes_ += answer->plain().size();
        kept_.emplace(key, Entry{version, std::move(answer)});
    }

private:
    struct Entry
    {
        std::uint64_t version;
        Answer answer;
    };
    TableVersions &versions_;
    const std::size_t maxBytes_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> kept_;
    std::size_t bytes_ = 0;
};

// Each request's account as the users table held it, kept with the table's version read before
// the row was: the account is checked on every request (a deactivated account or a changed
// password ends its tokens at once), and while no commit has changed the table that check
// needs no database read. A commit raises the version before its writer is answered, so a
// request sent after a change was answered is judged by the account as changed.
class KnownUsers
{
public:
    struct Account
    {
        std::string id;
        std::string username;
        std::string role;
        std::string permissions;
        bool active = false;
        std::int64_t tokensValidAfter = 0;
        std::string keptTokenId;
    };
    static constexpr std::size_t kMaxKept = 4096;

    explicit KnownUsers(TableVersions &versions) : versions_(versions) {}

    std::uint64_t version() { return versions_.of(kTable); }
    std::optional<Account> find(const std::string &id)
    {
        std::lock_guard lock(mutex_);
        auto it = kept_.find(id);
        if (it == kept_.end()) return std::nullopt;
        if (it->second.version != versions_.of(kTable)) {
            kept_.erase(it);
            return std::nullopt;
        }
        return it->second.account;
    }
    // `version`: the table's, read before the row was.
    void keep(std::uint64_t version, Account account)
    {
        std::lock_guard lock(mutex_);
        if (versions_.of(kTable) != version) return;
        if (kept_.size() >= kMaxKept) kept_.clear();
        std::string id = account.id;
        kept_.insert_or_assign(std::move(id), Entry{version, std::move(account)});
    }

private:
    static constexpr const char *kTable = "users";
    struct Entry
    {
        std::uint64_t version;
        Account account;
    };
    TableVersions &versions_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> kept_;
};

struct ServerState
{
    ServerConfig config;
    std::unique_ptr<Database> database;
    std::unique_ptr<TokenSigner> signer;
    std::unique_ptr<LoginThrottle> throttle;
    std::unique_ptr<HashSlots> hashSlots;
    // Checked against when a login names no known user, so that both cost the same time.
    std::string dummyPasswordHash;
    std::unique_ptr<Backups> backups;
    std::unique_ptr<DiskReserve> reserve;
    std::unique_ptr<KeptAnswers> keptAnswers;
    std::unique_ptr<KeptList> keptJournal; // the journal's whole list
    std::unique_ptr<KnownUsers> knownUsers;
};

} // namespace pubserver
