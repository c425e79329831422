#include "publishing_server.h"

#include "backups.h"
#include "cores.h"
#include "crypto.h"
#include "disk_reserve.h"
#include "http_front.h"
#include "http_support.h"
#include "kept_list.h"
#include "schema.h"
#include "server_state.h"
#include "switches.h"
#include "users.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string_view>
#include <thread>

namespace pubserver {

namespace {
constexpr std::size_t kSecretBytes = 32;
// For the short lists whose answers are kept whole (the parties' lists at any real size).
constexpr std::size_t kKeptAnswerBytes = 32 * 1024 * 1024;

void makePrivateDirectory(const std::filesystem::path &dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw StartError("cannot create the data folder " + dir.string() + ": " + ec.message());
    ::chmod(dir.c_str(), 0700);
}

// The token-signing secret lives beside the database, not in it, so that restoring or
// clearing data never changes it. Created once, readable by the owner only.
std::string loadOrCreateSecret(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string secret = crypto::randomBytes(kSecretBytes);
        const bool ok = ::write(fd, secret.data(), secret.size()) == ssize_t(secret.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) throw StartError("cannot write " + file.string());
        return secret;
    }
    if (errno != EEXIST) throw StartError("cannot create " + file.string() + ": " + std::strerror(errno));
    ::chmod(file.c_str(), 0600);
    std::ifstream in(file, std::ios::binary);
    std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (secret.size() < kSecretBytes) throw StartError("the token secret " + file.string() + " is too short");
    return secret;
}

std::string defaultErrorText(int status)
{
    switch (status) {
    case 400: return "الطلب غير صالح";
    case 401: return std::string(texts::loginRequired);
    case 404: return "المسار المطلوب غير موجود";
    case 405: return "الطريقة غير مسموحة لهذا المسار";
    case 413: return "حجم البيانات المرسلة أكبر من المسموح";
    default: return status >= 500 ? std::string(texts::serverError) : "تعذر تنفيذ الطلب";
    }
}
FrontLimits frontLimitsOf(const ServerConfig &config, std::size_t workers)
{
    FrontLimits limits;
    limits.headerTimeout = config.requestHeaderTimeout;
    limits.bodyTimeout = config.requestBodyTimeout;
    limits.keepAliveTimeout = config.keepAliveTimeout;
    limits.ioTimeout = config.socketIoTimeout;
    limits.keepAliveMaxRequests = std::max<std::size_t>(1, config.keepAliveMaxRequests);
    limits.slowTransferGrace = config.slowTransferGrace;
    limits.minTransferRate = config.minTransferRate;
    limits.answerMemoryBytes = config.answerMemoryBytes;
    limits.heldAnswerBytes = config.heldAnswerBytes;
    limits.sendBuffer = config.answerSendBuffer;
    limits.workers = workers;
    limits.ioThreads = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 4, 2, 4);
    limits.spoolDir = config.dataDir;
    return limits;
}

bool isUnsignedNumber(const std::string &text)
{
    return !text.empty() && text.size() <= 19
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Refusal
{
    int status;
    std::string text;
    bool json = false; // as {"error": text}
};

// What the header alone refuses, without looking anything up (on an I/O thread); the account
// behind a token is looked up after this, on a worker (accountRefusal).
std::optional<Refusal> headerRefusal(const Request &req, ServerState &state, const Router &router,
                                     std::optional<TokenClaims> *claimsOut = nullptr)
{
    // The client sends neither; both would let a small request grow without a bound.
    if (req.hasField("Transfer-Encoding")) return Refusal{411, "يجب إرسال طول البيانات مع الطلب"};
    if (req.hasField("Content-Encoding") && lowerAscii(req.field("Content-Encoding")) != "identity")
        return Refusal{415, "ترميز البيانات المرسلة غير مدعوم"};
    std::size_t length = 0;
    if (req.hasField("Content-Length")) {
        const std::string value = req.field("Content-Length");
        if (req.fieldCount("Content-Length") != 1 || !isUnsignedNumber(value))
            return Refusal{400, defaultErrorText(400)};
        length = std::stoull(value);
    }
    // Each route takes what it carries: a login a few KB, a record up to a megabyte.
    if (length > kLoginBody && length > router.bodyLimit(req.method, req.path))
        return Refusal{413, std::string(texts::tooLarge)};
    if (!router.publicPaths().count(req.path)) {
        auto claims = bearerClaims(req, state);
        if (!claims) return Refusal{401, std::string(texts::loginRequired)};
        if (claimsOut) *claimsOut = std::move(claims);
    }
    return std::nullopt;
}

// headerRefusal, then the account behind the token and the route's permission, as far as
// they are known before the body (on a worker: the account is looked up). `account` is the
// user's id when it passes.
std::optional<Refusal> accountRefusal(const Request &req, ServerState &state, const Router &router,
                                      std::string *account = nullptr)
{
    std::optional<TokenClaims> claims;
    if (auto refusal = headerRefusal(req, state, router, &claims)) return refusal;
    if (!claims) return std::nullopt;
    std::optional<Database::Lease> lease;
    const std::optional<AuthUser> user = activeUser(state, *claims, [&]() -> Connection & {
        if (!lease) lease.emplace(state.database->acquire(Database::Use::Writing));
        return **lease;
    });
    lease.reset();
    if (!user) return Refusal{401, std::string(texts::loginRequired)};
    if (const Permission *rule = router.ruleOf(req.method, req.path)) {
        try {
            checkPermissionFromHeader(*user, *rule);
        } catch (const HttpError &error) {
            return Refusal{error.status, error.message, error.asJsonError};
        }
    }
    if (account) *account = user->id;
    return std::nullopt;
}

Answer refusalAnswer(const Refusal &refusal)
{
    Answer answer;
    if (refusal.json)
        answer.setText(refusal.status, Json{{"error", refusal.text}}.dump(), "application/json; charset=utf-8");
    else
        answer.setText(refusal.status, refusal.text, "text/plain; charset=utf-8");
    return answer;
}

// What the header alone refuses, before anything is read or looked up; a body above the small
// ones is judged further on a worker (accountRefusal) before it is read. Else `account` is the
// user of the request's well-signed token, if it has one.
std::optional<Answer> screenRequest(const Request &req, ServerState &state, const Router &router, std::string &account)
{
    std::optional<TokenClaims> claims;
    if (auto refusal = headerRefusal(req, state, router, &claims)) return refusalAnswer(*refusal);
    // A public path's token, checked once here too: whose request it is.
    if (!claims) claims = bearerClaims(req, state);
    if (claims) account = claims->userId;
    return std::nullopt;
}

std::optional<Answer> judgeBody(const Request &req, ServerState &state, const Router &router)
{
    if (auto refusal = accountRefusal(req, state, router)) return refusalAnswer(*refusal);
    return std::nullopt;
}

// The routes' answer, and the server's own text for a refusal that has none.
void answerRequest(Request &req, Answer &res, const Router &router)
{
    try {
        router.handle(req, res);
    } catch (const std::exception &) {
        res = Answer();
        res.setText(500, std::string(texts::serverError), "text/plain; charset=utf-8");
    }
    if (res.status >= 400 && res.body.empty() && !res.pieces && !res.file && !res.sharedOwner)
        res.setText(res.status, defaultErrorText(res.status), "text/plain; charset=utf-8");
}

// The open client connections the server keeps, below the open-files limit, which is first
// raised as far as allowed: 1,024 is a common default, and once it was reached, new
// connections waited in the listening queue until others were let go. The rest of the limit
// is for the database (two files for each of up to two connections per worker), backups and
// restores.
std::size_t connectionBudget(std::size_t workers)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 0;
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = raised.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY) return 0;
    const std::size_t limit = files.rlim_cur;
    const std::size_t reserve = 64 + 4 * workers;
    return limit > 2 * reserve ? limit - reserve : limit / 2;
}

// A file written before freed pages were given back is written anew once, when the disk has
// room for a second copy of it (and its log) beside the reserve; else at a later start.
void switchOlderFile(Connection &c, const ServerConfig &config)
{
    if (givesPagesBack(c)) return;
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(config.dataDir / (config.databaseName + ".sqlite3"), ec);
    const DiskSpace disk = diskSpaceOf(config.diskSpace, config.dataDir);
    if (ec || disk.free < 2 * size + reserveFor(disk.size, config.diskReserveBytes)) {
        std::fprintf(stderr, "publishing-server: no room to rewrite the database so that it gives freed room back;"
                             " tried again at the next start\n");
        return;
    }
    switchToGivingPagesBack(c);
}
} // namespace

struct Server::Impl
{
    ServerState state;
    std::unique_ptr<HttpFront> http; // before the state goes
    int port = 0;
    std::string generatedPassword;
    bool started = false;
};

Server::Server(ServerConfig config) : d(std::make_unique<Impl>())
{
    d->state.config = std::move(config);
}

Server::~Server()
{
    stop();
}

void Server::start()
{
    if (d->started) return;
    ServerConfig &config = d->state.config;
    static const std::regex safeName("[A-Za-z0-9_-]+");
    if (!std::regex_match(config.databaseName, safeName))
        throw StartError("the database name may hold only letters, digits, '-' and '_'");
    if (config.dataDir.empty()) throw StartError("no data folder given");

    makePrivateDirectory(config.dataDir);
    d->state.reserve =
        std::make_unique<DiskReserve>(config.dataDir / "disk-reserve", config.diskReserveBytes, config.diskSpace);
    if (!d->state.reserve->restore(true) && d->state.reserve->bytes() > 0)
        std::fprintf(stderr, "publishing-server: no room for the disk reserve of %llu bytes in %s\n",
                     static_cast<unsigned long long>(d->state.reserve->bytes()), config.dataDir.c_str());
    d->state.signer = std::make_unique<TokenSigner>(loadOrCreateSecret(config.dataDir / "token-secret"));
    if (config.passwordIterations < crypto::kMinPasswordIterations
        || config.passwordIterations > crypto::kMaxPasswordIterations)
        throw StartError("the password hash rounds must lie within " + std::to_string(crypto::kMinPasswordIterations)
                         + " and " + std::to_string(crypto::kMaxPasswordIterations));
    LoginThrottle::Limits limits;
    limits.failuresPerName = config.loginFailuresBeforeLock;
    limits.failuresPerAddress = config.loginFailuresPerAddress;
    limits.lockTime = std::chrono::duration_cast<LoginThrottle::Clock::duration>(config.loginLockTime);
    limits.maxEntries = config.loginThrottleEntries;
    d->state.throttle = std::make_unique<LoginThrottle>(limits);
    const int hashes = config.concurrentPasswordHashes > 0 ? config.concurrentPasswordHashes
                                                           : std::max(1, int(std::thread::hardware_concurrency() / 2));
    const int workers =
        config.workerThreads > 0 ? config.workerThreads : std::max(32, 4 * int(std::thread::hardware_concurrency()));
    // Logins hashing or waiting to hash hold at most half the workers.
    d->state.hashSlots = std::make_unique<HashSlots>(hashes, std::max(1, workers / 2 - hashes));
    d->state.dummyPasswordHash = crypto::hashPassword(crypto::randomBytes(16), config.passwordIterations);

    try {
        openGivingReserveBack(*d->state.reserve, [&] {
            // A second try (on a full disk) starts afresh: what the first made goes, the database last.
            d->state.keptJournal.reset();
            d->state.knownUsers.reset();
            d->state.keptAnswers.reset();
            d->state.database.reset();
            d->state.database = std::make_unique<Database>(config.dataDir / (config.databaseName + ".sqlite3"));
            d->state.database->cutLogWhen(
                [reserve = d->state.reserve.get()](std::uint64_t logged) { return reserve->tight(logged); });
            d->state.keptAnswers = std::make_unique<KeptAnswers>(d->state.database->versions(), kKeptAnswerBytes);
            d->state.knownUsers = std::make_unique<KnownUsers>(d->state.database->versions());
            if (!switchedOn(kKeptJournalSwitch)) config.keptJournalBytes = 0;
            d->state.keptJournal = makeKeptJournal(*d->state.database, config);
            auto connection = d->state.database->acquire();
            prepareSchema(*connection);
            switchOlderFile(*connection, config);
            d->generatedPassword = ensureAdministrator(*connection, config);
            ensureCreatedAt(*connection);
        });
    } catch (const DbError &error) {
        throw StartError(error.what());
    }
    // The first lists after a start read most of the file: page faults of the map all. And the
    // journal, the longest list, is read ahead of its first asker.
    if (switchedOn(kSharedMapSwitch) && switchedOn(kWarmPagesSwitch)) d->state.database->warmInBackground();
    d->state.keptJournal->keepInBackground();
    try {
        d->state.backups = std::make_unique<Backups>(d->state);
    } catch (const std::exception &error) {
        throw StartError(error.what());
    }

    // Large blocks (list answers of many megabytes) are always mapped on their own and
    // unmapped when freed. By default the threshold rises to the largest block freed (up to
    // 32 MB), after which such answers came from the worker threads' arenas, whose top
    // stays resident: every full load served left the process larger.
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // Starts watching what other processes use of the cores, so that the first answers already
    // know it (spareCores).
    (void)spareCores();

    // A client that hangs up during an answer must never end the whole process (also a test
    // process hosting us) for a write to its socket.
    struct sigaction current
    {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);

    auto router = std::make_shared<Router>(d->state);
    registerAuthRoutes(*router);
    registerCatalogueRoutes(*router);
    registerPartyRoutes(*router);
    registerDocumentRoutes(*router);
    registerSettingsRoutes(*router);
    registerUserRoutes(*router);
    registerStaffRoutes(*router);
    registerBankRoutes(*router);
    registerTreasuryRoutes(*router);
    registerAccountingRoutes(*router);
    registerBackupRoutes(*router);
    registerClearDataRoutes(*router);

    FrontHooks hooks;
    ServerState &state = d->state;
    hooks.screen = [&state, router](const Request &req, std::string &account) {
        return screenRequest(req, state, *router, account);
    };
    hooks.isUpload = [router](const Request &req) { return router->uploadPaths().count(req.path) > 0; };
    hooks.judge = [&state, router](const Request &req) { return judgeBody(req, state, *router); };
    hooks.handle = [router](Request &req, Answer &res) { answerRequest(req, res, *router); };
    FrontLimits front = frontLimitsOf(config, std::size_t(workers));
    front.maxConnections = connectionBudget(std::size_t(workers));
    d->http = std::make_unique<HttpFront>(std::move(front), std::move(hooks));
    d->port = d->http->listen(config.bindAddress, config.port);
    if (d->port <= 0) {
        d->http.reset();
        if (config.port == 0) throw StartError("cannot listen on " + config.bindAddress);
        throw StartError("cannot listen on " + config.bindAddress + ":" + std::to_string(config.port)
                         + " (is another server running there?)");
    }
    d->state.backups->startScheduler();
    d->started = true;
}

void tuneAllocatorForServing()
{
    // Only the trimming: Server::start sets the mapping threshold (1 MiB) for every process.
    ::mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
}

void Server::stop()
{
    if (!d->started) return;
    d->http->stop();
    d->state.backups->stopScheduler();
    d->started = false;
}

Server::HeldAnswers Server::heldAnswers() const
{
    HeldAnswers held;
    if (!d->http) return held;
    const AnswerBudgets::Figures figures = d->http->heldAnswers();
    held.bytes = figures.bytes;
    held.answers = figures.answers;
    held.mostByOne = figures.most;
    return held;
}

int Server::port() const
{
    return d->port;
}
const ServerConfig &Server::config() const
{
    return d->state.config;
}
std::string Server::generatedAdminPassword() const
{
    return d->generatedPassword;
}

Server::LogSyncTimes Server::logSyncTimes() const
{
    LogSyncTimes times;
    if (!d->state.database) return times;
    const LogStats stats = d->state.database->logStats();
    times.step = LogStats::kSyncStep;
    times.counts.assign(stats.syncSteps.begin(), stats.syncSteps.end());
    return times;
}

} // namespace pubserver
