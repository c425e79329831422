// generate_dataset --scale S --data DIR [--database-name NAME]
#include "bench_dataset.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

// Reads options in pairs, so a complete command line has an odd argc, the program's name included.
// Exits with 2 for wrong usage and 1 when generating fails. A scale that is not a number becomes 0
// through atof, which countsAt refuses.
int main(int argc, char **argv)
{
    double scale = 1.0;
    std::string data;
    std::string name = "main";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--scale")
            scale = std::atof(argv[i + 1]);
        else if (arg == "--data")
            data = argv[i + 1];
        else if (arg == "--database-name")
            name = argv[i + 1];
        else
            data.clear(), i = argc;
    }
    // An unknown option ends up here too: it empties data and ends the loop, so no later --data
    // can fill it again.
    if (data.empty() || argc % 2 == 0) {
        std::fputs("usage: generate_dataset --scale S --data DIR [--database-name NAME]\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        BenchDataset::generate(
            data, scale,
            [&](const std::string &what) {
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::printf("%7.1f s  %s\n", s, what.c_str());
                // Shows each line at once even when the output goes to a pipe or file.
                std::fflush(stdout);
            },
            name);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "generate_dataset: %s\n", error.what());
        return 1;
    }
    std::printf("dataset at scale %g written to %s\n", scale, data.c_str());
    return 0;
}
