#pragma once
// What every request handler shares: settings, storage, token signer, login brake.
#include "auth.h"
#include "database.h"
#include "disk_reserve.h"
#include "publishing_server.h"

#include <memory>
#include <string>

namespace pubserver {

class Backups;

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
};

} // namespace pubserver
