#pragma once
// What the backup archive's tar and gzip streams throw when they cannot be read or made.
#include <stdexcept>

namespace pubserver::archive {

class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The archive unpacks, or a member's header says it would, to more than allowed.
class ArchiveTooLarge : public ArchiveError
{
public:
    using ArchiveError::ArchiveError;
};

} // namespace pubserver::archive
