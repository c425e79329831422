#pragma once
// How an answer chosen to go gzip-compressed is compressed (whether it is: chooseGzip).
#include <cstddef>
#include <string>
#include <string_view>

namespace pubserver {

// The most threads one answer is compressed on, and the size of the pieces of a long answer
// compressed as it is read.
unsigned answerCompressionThreads();
inline constexpr std::size_t kAnswerGzipPiece = 512 * 1024;
// An answer for a peer on another machine: zlib's fastest level; from 256 KB on, in pieces on
// up to `threads` threads.
std::string gzipAnswer(std::string_view body, unsigned threads = answerCompressionThreads());

} // namespace pubserver
