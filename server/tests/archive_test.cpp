// Archives past 4 GiB: zlib counts the input of a call in 32 bits, so an archive handed over
// whole used to be cut at the wrap. The data here is a reserved mapping that is never read
// (compressing 4 GiB takes minutes), and what zlib would be handed is checked piece by piece.
#include "archive.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace archive = pubserver::archive;

namespace {
constexpr std::size_t kGiB = std::size_t(1) << 30;

// Address space for `size` bytes that are never touched.
class Reserved
{
public:
    explicit Reserved(std::size_t size) : size_(size)
    {
        void *at = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at != MAP_FAILED) bytes_ = static_cast<const char *>(at);
    }
    ~Reserved()
    {
        if (bytes_) ::munmap(const_cast<char *>(bytes_), size_);
    }
    const char *bytes() const { return bytes_; }

private:
    const char *bytes_ = nullptr;
    std::size_t size_;
};
} // namespace

TEST(LargeArchiveTest, ZlibIsHandedEveryByteInPiecesItCanCount)
{
    constexpr std::size_t kLargest = 5 * kGiB + 3;
    const Reserved reserved(kLargest);
    ASSERT_NE(reserved.bytes(), nullptr);
    for (const std::size_t size : {std::size_t(0), std::size_t(1), kGiB, kGiB + 1, 4 * kGiB - 1, 4 * kGiB,
                                   4 * kGiB + 3 * 4096, kLargest}) {
        SCOPED_TRACE(size);
        const std::string_view data(reserved.bytes(), size);
        struct Piece
        {
            std::string_view bytes;
            bool last;
        };
        std::vector<Piece> pieces;
        archive::forEachZlibPiece(data, [&](std::string_view piece, bool last) { pieces.push_back({piece, last}); });

        ASSERT_FALSE(pieces.empty());
        const char *next = data.data();
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece &p = pieces[i];
            EXPECT_EQ(p.bytes.data(), next) << "piece " << i << " follows the one before";
            EXPECT_LE(p.bytes.size(), std::numeric_limits<std::uint32_t>::max()) << "piece " << i;
            EXPECT_TRUE(size == 0 || !p.bytes.empty()) << "piece " << i;
            EXPECT_EQ(p.last, i + 1 == pieces.size()) << "piece " << i;
            next = p.bytes.data() + p.bytes.size();
            total += p.bytes.size();
        }
        EXPECT_EQ(total, size) << "every byte, once";
    }
}
