#include "database.h"

namespace pubserver {

Database::Database(std::filesystem::path file, LogLimits log) : file_(std::move(file)), writers_(file_, {}, log)
{
    writers_.reportChangesTo(&versions_);
}
Database::~Database() = default;

Database::Lease::Lease(Database &owner, std::unique_ptr<Connection> connection)
    : owner_(&owner), connection_(std::move(connection))
{}

Database::Lease::~Lease()
{
    if (connection_) owner_->release(std::move(connection_));
}

Database::Lease Database::acquire(Use use)
{
    const bool mapped = use == Use::Reading;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !exclusive_; });
        ++leased_;
        auto &idle = mapped ? idle_ : idlePlain_;
        if (!idle.empty()) {
            auto connection = std::move(idle.back());
            idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    try {
        auto connection = std::make_unique<Connection>(file_, mapped);
        connection->setWriteGroup(&writers_);
        connection->reportChangesTo(&versions_);
        return Lease(*this, std::move(connection));
    } catch (...) {
        std::lock_guard lock(mutex_);
        --leased_;
        changed_.notify_all();
        throw;
    }
}

void Database::release(std::unique_ptr<Connection> connection)
{
    std::lock_guard lock(mutex_);
    (connection->mapped() ? idle_ : idlePlain_).push_back(std::move(connection));
    --leased_;
    changed_.notify_all();
}

void Database::exclusively(const std::function<void()> &work)
{
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !exclusive_; });
        exclusive_ = true; // from here no new lease is handed out
        changed_.wait(lock, [this] { return leased_ == 0; });
        closing.swap(idle_);
        for (auto &connection : idlePlain_)
            closing.push_back(std::move(connection));
        idlePlain_.clear();
    }
    struct Reopen
    {
        Database &db;
        ~Reopen()
        {
            // The work may have replaced the file.
            db.versions_.changedAll();
            std::lock_guard lock(db.mutex_);
            db.exclusive_ = false;
            db.changed_.notify_all();
        }
    } reopen{*this};
    writers_.close();
    closing.clear(); // the last connection to close checkpoints and removes the WAL
    work();
}

} // namespace pubserver
