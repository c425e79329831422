// publishing-server: the stand-in REST server of the publishing application.
#include "publishing_server.h"
#include "switches.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>

namespace {
// Takes the stream as a parameter because --help prints to stdout and exits with 0, while an
// unknown option prints to stderr and exits with 2.
void usage(std::FILE *out)
{
    std::fputs("usage: publishing-server [--port N] [--bind ADDRESS] [--data-dir DIR] [--database-name NAME]\n"
               "                         [--disk-reserve-mb N]\n"
               "  --port           port to listen on (default 4000)\n"
               "  --bind           address to listen on (default 127.0.0.1)\n"
               "  --data-dir       folder of the database and the token secret\n"
               "                   (default $XDG_DATA_HOME/publishing-server)\n"
               "  --database-name  name of the database (default main)\n"
               "  --disk-reserve-mb  room kept on the data folder's disk for deletes and a backup\n"
               "                   once it fills (default 64; 0: none)\n"
               "The first start creates the user \"admin\" with the password in PUBLISHING_ADMIN_PASSWORD,\n"
               "or with a random one printed once.\n"
               "Each piece that leans on another program's internals is turned off by its variable set\n"
               "to 0:\n",
               out);
    // The names come from kAllSwitches, so a switch added to that list shows up here without a
    // change to the text above.
    for (const char *variable : pubserver::kAllSwitches)
        std::fprintf(out, "  %s\n", variable);
}

// Tries XDG_DATA_HOME, then HOME; a variable set to an empty text counts as unset. With only
// HOME=/home/x the result is /home/x/.local/share/publishing-server.
std::filesystem::path defaultDataDir()
{
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "publishing-server";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "publishing-server";
    // A relative path: it depends on the working directory the server is started from.
    return "publishing-server-data";
}
} // namespace

int main(int argc, char **argv)
{
    pubserver::ServerConfig config;
    config.dataDir = defaultDataDir();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        // "--port=8080" is cut at its first '=' into "--port" and "8080", so a value may itself
        // contain '='. "--port=" gives an empty value and does not take the next argument.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        } else if (i + 1 < argc) {
            // Moves i past the value, or the loop would read it as the next option.
            value = argv[++i];
        } else {
            std::fprintf(stderr, "publishing-server: %s needs a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--port") {
            char *end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so *end catches "80x"; an empty
            // text leaves *end at zero and needs its own test. Port 0, which ServerConfig takes as
            // "pick a free one", is refused here.
            if (value.empty() || *end || port < 1 || port > 65535) {
                std::fprintf(stderr, "publishing-server: invalid port %s\n", value.c_str());
                return 2;
            }
            config.port = int(port);
        } else if (arg == "--bind") {
            config.bindAddress = value;
        } else if (arg == "--data-dir") {
            config.dataDir = value;
        } else if (arg == "--database-name") {
            config.databaseName = value;
        } else if (arg == "--disk-reserve-mb") {
            char *end = nullptr;
            const long long megabytes = std::strtoll(value.c_str(), &end, 10);
            // The upper limit of 1048576 MB is 1 TiB, which keeps the product below far inside 64
            // bits; the default of 64 would be 67108864 bytes.
            if (value.empty() || *end || megabytes < 0 || megabytes > 1024 * 1024) {
                std::fprintf(stderr, "publishing-server: invalid disk reserve %s\n", value.c_str());
                return 2;
            }
            config.diskReserveBytes = std::uint64_t(megabytes) * 1024 * 1024;
        } else {
            std::fprintf(stderr, "publishing-server: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (const char *password = std::getenv("PUBLISHING_ADMIN_PASSWORD"); password && *password)
        config.adminPassword = password;

    // Signals are taken by sigwait below, in this thread only, so that the shutdown runs
    // as ordinary code and not inside a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before server.start(): threads inherit the mask of the thread that creates them,
    // and one with these signals unblocked could take SIGTERM with its default action, ending the
    // process without server.stop().
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    pubserver::tuneAllocatorForServing();
    pubserver::Server server(config);
    try {
        server.start();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "publishing-server: %s\n", error.what());
        return 1;
    }
    if (const std::string password = server.generatedAdminPassword(); !password.empty()) {
        std::printf("publishing-server: created the user \"admin\" with the password: %s\n", password.c_str());
        std::printf(
            "publishing-server: note it now; it is not shown again (set PUBLISHING_ADMIN_PASSWORD to choose one).\n");
    }
    std::printf("publishing-server: listening on http://%s:%d/api (data in %s)\n", config.bindAddress.c_str(),
                server.port(), config.dataDir.c_str());
    // Output to a pipe or a file is buffered, so without this the password and the address could
    // stay unseen while sigwait blocks.
    std::fflush(stdout);

    int received = 0;
    // A signal that came during the start is still pending and is taken here at once.
    sigwait(&signals, &received);
    std::printf("publishing-server: stopping\n");
    server.stop();
    return 0;
}
