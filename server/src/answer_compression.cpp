#include "answer_compression.h"

#include "gzip_stream.h"

#include <algorithm>
#include <thread>

namespace pubserver {

unsigned answerCompressionThreads()
{
    static const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return cores;
}

// zlib's fastest level makes 40 to 300 MB/s on one core of a small server, not much more than a
// gigabit link carries plain: an answer is compressed in pieces on the threads given, each
// piece at least 128 KB (smaller ones lose ratio, and a thread costs more than they save)
// and at most 1 MB (so that all threads get some of a list of a few MB).
constexpr std::size_t kMinAnswerPiece = 128 * 1024;
std::string gzipAnswer(std::string_view body, unsigned threads)
{
    threads = std::clamp(threads, 1u, answerCompressionThreads());
    if (body.size() < 2 * kMinAnswerPiece || threads == 1) return archive::gzip(body, 1);
    const std::size_t piece = std::clamp<std::size_t>(body.size() / threads + 1, kMinAnswerPiece, 1024 * 1024);
    return archive::gzipInPieces(body, 1, piece, threads);
}

} // namespace pubserver
