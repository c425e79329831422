#include "table_versions.h"

namespace pubserver {

std::uint64_t TableVersions::of(std::string_view table)
{
    std::lock_guard lock(mutex_);
    auto it = tables_.find(std::string(table));
    // Both parts only grow, so the sum grows with either.
    return all_ + (it == tables_.end() ? 0 : it->second);
}

void TableVersions::changed(const std::vector<std::string> &tables)
{
    std::lock_guard lock(mutex_);
    for (const std::string &table : tables)
        ++tables_[table];
}

void TableVersions::changedAll()
{
    std::lock_guard lock(mutex_);
    ++all_;
}

} // namespace pubserver
