/*
 * Wraps work in one SQLite transaction, either on the connection itself or, when the connection
 * has a write group, as a share of that group's batch; a Transaction object makes that choice at
 * construction, and commit and the destructor follow it.
 */
#include "transaction.h"

#include "write_group.h"

namespace pubserver {

Transaction::Transaction(Connection &connection) : connection_(connection)
{
    if (WriteGroup *group = connection_.writeGroup()) {
        group->begin(connection_);
        group_ = group;
    } else {
        connection_.exec("BEGIN IMMEDIATE;");
    }
}

void Transaction::run(Connection &connection, const std::function<void()> &work)
{
    if (WriteGroup *group = connection.writeGroup()) {
        group->run(connection, work);
        return;
    }
    Transaction tx(connection);
    work();
    tx.commit();
}

Transaction::~Transaction()
{
    if (done_) return;
    if (group_) {
        group_->abandon(connection_);
        return;
    }
    try {
        connection_.exec("ROLLBACK;");
    } catch (...) {}
}

void Transaction::commit()
{
    if (group_) {
        // The work ends here whether its batch is committed or not.
        done_ = true;
        group_->commit(connection_);
        return;
    }
    connection_.exec("COMMIT;");
    // Set only once COMMIT has succeeded: if it throws, the destructor still sends ROLLBACK.
    done_ = true;
}

} // namespace pubserver
