#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pubserver {

// A version per table of one database file, raised after every commit that changed the
// table (and all of them after a change no row hook saw, such as a table emptied whole, or
// the file replaced). Raised before the writer is answered, so that a value read before a
// read began tells whether what it read may since have changed.
class TableVersions
{
public:
    TableVersions();
    std::uint64_t of(std::string_view table);
    void changed(const std::vector<std::string> &tables);
    void changedAll();
    // Drawn at random when the versions begin: versions of another run of the server (they
    // begin at 0 again) or of other versions never pass for these.
    std::uint64_t instance() const { return instance_; }

private:
    const std::uint64_t instance_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::uint64_t> tables_;
    std::uint64_t all_ = 0;
};

} // namespace pubserver
