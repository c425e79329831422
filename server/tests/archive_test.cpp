// Archives read as they arrive, and archives past 4 GiB. zlib counts the input of a call in
// 32 bits, so an archive handed over whole used to be cut at the wrap; the data there is a
// reserved mapping that is never read (compressing 4 GiB takes minutes), and what zlib would
// be handed is checked piece by piece.
#include "gzip_stream.h"
#include "tar_format.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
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
    for (const std::size_t size :
         {std::size_t(0), std::size_t(1), kGiB, kGiB + 1, 4 * kGiB - 1, 4 * kGiB, 4 * kGiB + 3 * 4096, kLargest}) {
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

namespace {
// Hands the bytes over `piece` at a time, as a file or a socket would.
archive::TarGzReader::Source piecesOf(const std::string &bytes, std::size_t piece)
{
    return [&bytes, piece, at = std::size_t(0)](char *into, std::size_t capacity) mutable {
        const std::size_t n = std::min({piece, capacity, bytes.size() - at});
        std::copy_n(bytes.data() + at, n, into);
        at += n;
        return n;
    };
}

std::string patterned(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char('a' + (i * 7 + i / 3) % 26);
    return text;
}
} // namespace

// Read as it arrives, an archive gives what reading it whole gives, whatever the pieces.
TEST(TarGzReaderTest, GivesWhatReadTarGivesInBoundedPieces)
{
    std::vector<archive::Member> members;
    for (const std::size_t size : {0, 1, 511, 512, 513, 200000, 3})
        members.push_back({"m" + std::to_string(size), patterned(size), '0', {}});
    members.push_back({"folder", {}, '5', {}});
    const std::string tar = archive::writeTar(members);
    const std::string packed = archive::gzip(tar);
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(64 * 1024), packed.size()}) {
        SCOPED_TRACE(piece);
        archive::TarGzReader reader(piecesOf(packed, piece), tar.size());
        std::vector<archive::Member> read;
        std::size_t largestPiece = 0;
        while (const auto header = reader.next()) {
            archive::Member m{header->name, {}, header->type, {}};
            // Every other member is skipped rather than read.
            if (read.size() % 2 == 0)
                reader.data([&](std::string_view data) {
                    m.data += data;
                    largestPiece = std::max(largestPiece, data.size());
                });
            read.push_back(std::move(m));
        }
        const std::vector<archive::Member> whole = archive::readTar(tar);
        ASSERT_EQ(read.size(), whole.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].name, whole[i].name);
            EXPECT_EQ(read[i].type, whole[i].type);
            if (i % 2 == 0) {
                EXPECT_EQ(read[i].data, whole[i].data) << read[i].name;
            }
        }
        EXPECT_LE(largestPiece, std::size_t(64 * 1024));
    }
}

TEST(TarGzReaderTest, TheLimitHoldsWhileUnpacking)
{
    const std::string tar = archive::writeTar({{"a", patterned(100000), '0', {}}});
    const std::string packed = archive::gzip(tar);
    auto readAll = [&](std::uint64_t limit) {
        archive::TarGzReader reader(piecesOf(packed, 4096), limit);
        while (reader.next())
            reader.data([](std::string_view) {});
    };
    EXPECT_NO_THROW(readAll(tar.size()));
    EXPECT_THROW(readAll(tar.size() - 1), archive::ArchiveTooLarge) << "the end's zeros count as well";
    EXPECT_THROW(readAll(100000), archive::ArchiveTooLarge) << "the header claims more than is left";
    // Nothing of the member is handed over when its header already claims too much.
    archive::TarGzReader reader(piecesOf(packed, 4096), 100000);
    EXPECT_THROW(reader.next(), archive::ArchiveTooLarge);
}

// An answer compressed in pieces side by side is one gzip stream that unpacks to the answer,
// wherever the pieces are cut (also at a piece's last byte, or one piece only) and on any
// number of threads; text repeated across a cut still compresses as in one stream.
TEST(GzipInPiecesTest, OneStreamThatUnpacksToTheData)
{
    std::string text;
    for (int i = 0; text.size() < 3 * 1024 * 1024 + 17; ++i)
        text += R"({"id":"c-)" + std::to_string(i * 7919 % 100003) + R"(","companyName":"مكتبة النشر رقم )"
                + std::to_string(i) + R"(","isSupplier":0},)";
    text.resize(3 * 1024 * 1024 + 17);
    struct Case
    {
        std::size_t size;
        std::size_t piece;
        unsigned threads;
    };
    const Case cases[] = {{0, 64 * 1024, 4},
                          {1, 64 * 1024, 4},
                          {64 * 1024 - 1, 64 * 1024, 4},
                          {64 * 1024, 64 * 1024, 4},
                          {64 * 1024 + 1, 64 * 1024, 4},
                          {text.size(), 100000, 1},
                          {text.size(), 100000, 8},
                          {text.size(), 1024 * 1024, 3},
                          {text.size(), 1, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in pieces of " + std::to_string(c.piece) + " on "
                     + std::to_string(c.threads) + " threads");
        const std::string_view data(text.data(), c.size);
        const std::string packed = archive::gzipInPieces(data, 1, c.piece, c.threads);
        EXPECT_EQ(archive::gunzip(packed, text.size() + 1), data);
        const std::size_t pieces = c.size / std::max<std::size_t>(c.piece, 64 * 1024) + 1;
        EXPECT_LE(packed.size(), archive::gzip(data, 1).size() + 16 * pieces);
    }
    // Pieces of any size as a list answer is read, some shorter than zlib's window.
    archive::GzipPieces gz(1, 3);
    std::size_t at = 0;
    for (std::size_t n = 0; at < text.size(); ++n) {
        const std::size_t size = std::vector<std::size_t>{1, 70000, 10, 40000, 0, 524288, 33000}[n % 7];
        gz.add(text.substr(at, size));
        at += size;
    }
    EXPECT_EQ(archive::gunzip(gz.finish(), text.size() + 1), text);
}
