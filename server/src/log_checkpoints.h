#pragma once
// The write-ahead log's copying back into the file, beside the commits (`WriteGroup`'s
// checkpointer, log_checkpoints.cpp): its sizes and what it did.
#include <array>
#include <chrono>
#include <cstdint>

namespace pubserver {

// Sizes of the write-ahead log, in pages. Copying the log back into the file (a checkpoint)
// writes and syncs the file; run by the committing writer, every batch behind it waited.
struct LogLimits
{
    // A checkpointer thread on a connection of its own copies the log into the file while
    // the writer goes on committing, once this many pages were logged since its last copy.
    // Kept small: a sync of the log that runs beside the copy's sync of the file waits for
    // the copy's scattered pages too. At 500 pages (about 2 MB a copy) one sync of the log in
    // six took three times as long; at 250 about 6% more is written in all.
    int checkpoint = 250;
    // The log only starts over when all of it was copied and no reader reads old pages of
    // it, which a copy running beside the commits never achieves: from this size the writer
    // copies the rest itself between two batches, after the first one's requests were
    // answered, and starts it over. Every writer waits meanwhile, so the checkpointer first
    // copies again and again until less than a quarter of `checkpoint` is left (or the log
    // has grown by `checkpoint` more). While readers keep old pages, the writer tries again
    // each time the log has grown by a quarter of `checkpoint`. That copy still syncs the log
    // and the file while every writer waits (3-9 ms): at 4,000 pages it came once in about
    // 270 sales invoices; at 16,000 (64 MB of log) four times less often.
    int restart = 16000;
    // From this size each try waits up to `readerWait` for the readers of old pages.
    int hard = 32000;
    std::chrono::milliseconds readerWait{100};
};

// What the log's copying did, for tests and benchmarks.
struct LogStats
{
    std::uint64_t background = 0; // checkpoints of the checkpointer thread
    std::uint64_t byWriter = 0; // rests of the log copied by the writer between batches
    std::uint64_t restarts = 0; // times the log started over
    int largest = 0; // the most pages the log held after a commit
    std::uint64_t syncs = 0; // syncs of the log after commits
    // How long those took: syncSteps[i] counts the syncs of i to i + 1 steps of kSyncStep,
    // the last one every longer sync as well.
    static constexpr std::chrono::microseconds kSyncStep{100};
    std::array<std::uint64_t, 200> syncSteps{};
};

} // namespace pubserver
