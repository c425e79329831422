#pragma once
#include <functional>

namespace pubserver {

class Connection;
class WriteGroup;

// BEGIN IMMEDIATE on construction (the write lock is taken up front, so that two writers
// wait for each other instead of failing on the upgrade), or, for a connection of a
// `Database`, a savepoint in its write group's batch after the connection's turn; rolls
// back unless committed. `commit` returns once the work is on disk.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    // `work` in a transaction of its own, committed once it returns; for a connection of a
    // write group, see `WriteGroup::run`.
    static void run(Connection &connection, const std::function<void()> &work);
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &connection_;
    WriteGroup *group_ = nullptr;
    bool done_ = false;
};

} // namespace pubserver
