/*
 * Counts changes per table under one mutex: a table's version is its own counter plus one shared
 * by all tables, so a change of unknown extent costs a single increment and also reaches tables
 * not yet in the map.
 */
#include "table_versions.h"

#include <random>

namespace pubserver {

namespace {
std::uint64_t drawInstance()
{
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
}
} // namespace

TableVersions::TableVersions() : instance_(drawInstance()) {}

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
