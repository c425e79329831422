/*
 * Writes ustar headers, padding and the end mark as strings, and reads tar streams back either
 * whole from memory or piece by piece out of a gzip stream. Both readers pass each 512-byte header
 * block through the same parser, so they accept the same member kinds and names. The streaming
 * reader inflates into a fixed window whose unread part lies between two offsets; headers are
 * parsed in place there and data is handed on from it. Its caller alternates between asking for
 * the next member and, if wanted, taking that member's data.
 */
#include "tar_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace pubserver::archive {

namespace {
constexpr std::size_t kBlock = 512;

void putOctal(char *field, std::size_t width, unsigned long long value)
{
    // width - 1 digits and a terminating NUL.
    std::snprintf(field, width, "%0*llo", int(width - 1), value);
}

// Sums the 512 bytes as unsigned values, counting the checksum's own field (148 to 155) as blanks.
// The result is therefore the same before the field is filled in, as headerOf needs, and after, as
// parseHeader needs.
unsigned checksumOf(const char *header)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? unsigned(' ') : static_cast<unsigned char>(header[i]);
    return sum;
}

// An octal number field (NUL- or blank-terminated); false when it holds anything else.
bool readOctal(const char *field, std::size_t width, unsigned long long &value)
{
    value = 0;
    std::size_t i = 0;
    while (i < width && field[i] == ' ')
        ++i;
    bool digits = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        // Another octal digit shifts the value by three bits, so anything above this would
        // overflow 64 bits.
        if (value > (~0ULL >> 3)) return false;
        value = value * 8 + unsigned(field[i] - '0');
        digits = true;
    }
    for (; i < width; ++i)
        if (field[i] != '\0' && field[i] != ' ') return false;
    // A field of only blanks or NULs is refused too, rather than read as zero.
    return digits;
}

// A name may fill its field to the last byte with no NUL after it, hence the bounded length.
std::string fieldText(const char *field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

// Compares whole segments between slashes: "a/../b" is refused at its second segment, while "a..b"
// is one segment and passes.
void checkName(const std::string &name)
{
    if (name.empty()) throw ArchiveError("a member without a name");
    if (name.front() == '/') throw ArchiveError("a member with an absolute path: " + name);
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0) throw ArchiveError("a member outside the archive: " + name);
        start = end + 1;
    }
}
} // namespace

namespace {
std::string headerOf(const Member &m, std::uint64_t size)
{
    // At most 99 bytes, so that the zeroed header leaves a NUL after the text in each 100-byte
    // field.
    if (m.name.size() >= 100 || m.linkTarget.size() >= 100) throw ArchiveError("member name too long");
    char header[kBlock] = {};
    std::memcpy(header, m.name.data(), m.name.size());
    putOctal(header + 100, 8, m.type == '5' ? 0755 : 0644);
    putOctal(header + 108, 8, 0);
    putOctal(header + 116, 8, 0);
    // Only files carry a size, matching writeTar, which puts data after the header for type '0'
    // alone. A reader would otherwise take the next header for data.
    putOctal(header + 124, 12, m.type == '0' ? size : 0);
    putOctal(header + 136, 12, 0);
    header[156] = m.type;
    std::memcpy(header + 157, m.linkTarget.data(), m.linkTarget.size());
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    char sum[8];
    // Comes after every other field is in place, since the sum covers them. It is at most 512 *
    // 255 = 130560, octal 377000, so six digits suffice.
    std::snprintf(sum, sizeof sum, "%06o", checksumOf(header));
    std::memcpy(header + 148, sum, 7);
    header[155] = ' ';
    return std::string(header, kBlock);
}
} // namespace

std::string tarHeader(const std::string &name, std::uint64_t size)
{
    return headerOf(Member{name, {}, '0', {}}, size);
}
// Fills the data up to a whole block: 700 bytes leave 188 in the last block and get 324 zeros. The
// outer remainder turns a full 512 into 0, so 1024 bytes get none.
std::string tarPadding(std::uint64_t size)
{
    return std::string((kBlock - size % kBlock) % kBlock, '\0');
}
std::string tarEnd()
{
    return std::string(2 * kBlock, '\0');
}

std::string writeTar(const std::vector<Member> &members)
{
    std::string out;
    for (const Member &m : members) {
        out += headerOf(m, m.data.size());
        if (m.type == '0') {
            out += m.data;
            out += tarPadding(m.data.size());
        }
    }
    out += tarEnd();
    return out;
}

namespace {
// One member's header block; false for the zero block that ends the archive. Throws for a
// damaged header and for anything but plain files and folders.
bool parseHeader(const char *header, MemberHeader &out)
{
    if (std::all_of(header, header + kBlock, [](char c) { return c == '\0'; })) return false;

    unsigned long long stored = 0;
    if (!readOctal(header + 148, 8, stored) || stored != checksumOf(header))
        throw ArchiveError("a damaged member header");
    unsigned long long size = 0;
    if (!readOctal(header + 124, 12, size)) throw ArchiveError("a damaged member size");

    std::string name = fieldText(header, 100);
    // Five bytes are compared, without the NUL that headerOf writes after them, so a header with
    // another byte there also has its prefix read.
    if (std::memcmp(header + 257, "ustar", 5) == 0) {
        const std::string prefix = fieldText(header + 345, 155);
        if (!prefix.empty()) name = prefix + "/" + name;
    }
    checkName(name);
    while (name.rfind("./", 0) == 0)
        name.erase(0, 2);

    const char type = header[156];
    switch (type) {
    // These three kinds all leave here as '0', so callers need to tell only files from folders.
    case '0':
    case '\0':
    case '7': break;
    case '5': break;
    case '1':
    case '2': throw ArchiveError("a link in the archive: " + name);
    case '3':
    case '4':
    case '6': throw ArchiveError("a device or pipe in the archive: " + name);
    default: throw ArchiveError(std::string("an unsupported member kind '") + type + "': " + name);
    }
    const bool isFile = type != '5';
    out.name = std::move(name);
    out.type = isFile ? '0' : '5';
    // A size stated for a folder is dropped, so the next header is looked for directly after this
    // one.
    out.size = isFile ? size : 0;
    return true;
}

std::uint64_t paddingOf(std::uint64_t size)
{
    return (kBlock - size % kBlock) % kBlock;
}
} // namespace

std::vector<Member> readTar(const std::string &tar)
{
    std::vector<Member> members;
    std::size_t offset = 0;
    while (true) {
        if (offset + kBlock > tar.size()) throw ArchiveError("the archive ends early");
        MemberHeader header;
        if (!parseHeader(tar.data() + offset, header)) break;
        offset += kBlock;
        // Subtracting from what remains, instead of adding to the offset, keeps a huge claimed
        // size from wrapping around. The offset is within the stream here because the check above
        // found a whole block.
        if (header.size > tar.size() - offset) throw ArchiveError("the archive ends early");
        // The folder entry "./" itself is skipped.
        if (header.type == '0' || !header.name.empty()) {
            Member m;
            m.name = header.name;
            m.type = header.type;
            m.data = tar.substr(offset, header.size);
            members.push_back(std::move(m));
        }
        offset += header.size + paddingOf(header.size);
    }
    return members;
}

// Keeps zlib's type out of the header. Zeroing the stream matters: inflateInit2 reads its
// allocator and input fields, and null allocators select zlib's own.
struct TarGzReader::State
{
    z_stream zs{};
};

namespace {
// Size of both the compressed input buffer and the unpacked window. The window must hold at least
// one block, or ensure could never gather a header.
constexpr std::size_t kReadPiece = 64 * 1024;
}

TarGzReader::TarGzReader(Source source, std::uint64_t limit)
    : source_(std::move(source)), limit_(limit), state_(new State), in_(kReadPiece), out_(kReadPiece)
{
    // 15 is the largest window zlib offers, and adding 16 makes it accept the gzip wrapper only.
    // The destructor does not run when a constructor throws, so the state is freed here.
    if (inflateInit2(&state_->zs, 15 + 16) != Z_OK) {
        delete state_;
        throw ArchiveError("gzip: cannot start");
    }
}

TarGzReader::~TarGzReader()
{
    inflateEnd(&state_->zs);
    delete state_;
}

// Unpacks more behind the unread window (moved to the front); answers how much. Zero only
// at the end of the gzip stream.
std::size_t TarGzReader::unpackMore()
{
    if (streamDone_) return 0;
    if (begin_ > 0) {
        std::memmove(out_.data(), out_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == out_.size()) throw std::logic_error("unpacking into a full window");
    z_stream &zs = state_->zs;
    while (true) {
        // Refilled only once zlib has used up the buffer, since it still points into it. After the
        // source ends, inflate is called with no input to bring out what it holds back.
        if (zs.avail_in == 0 && !sourceDone_) {
            const std::size_t got = source_(in_.data(), in_.size());
            if (got == 0) sourceDone_ = true;
            zs.next_in = reinterpret_cast<Bytef *>(in_.data());
            zs.avail_in = uInt(got);
        }
        zs.next_out = reinterpret_cast<Bytef *>(out_.data() + end_);
        zs.avail_out = uInt(out_.size() - end_);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = out_.size() - end_ - zs.avail_out;
        end_ += produced;
        unpacked_ += produced;
        // Counted as it unpacks: a bomb is stopped at the limit, whatever its headers say.
        if (unpacked_ > limit_) throw ArchiveTooLarge("the archive unpacks to more than allowed");
        if (rc == Z_STREAM_END) {
            streamDone_ = true;
            // Exactly one gzip stream: a second one, or anything else after it, would be
            // taken for part of the archive by one reader and ignored by another.
            if (zs.avail_in > 0 || (!sourceDone_ && source_(in_.data(), in_.size()) > 0))
                throw ArchiveError("more follows the end of the archive");
            sourceDone_ = true;
            return produced;
        }
        // This code means inflate could make no progress; with the source spent as well, the
        // stream was cut short.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && sourceDone_) throw ArchiveError("the archive ends early");
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw ArchiveError("not a gzip stream, or a damaged one");
        // Input may yield no output yet, as with the gzip header. Going round again keeps a zero
        // answer for the end of the stream.
        if (produced > 0) return produced;
    }
}

bool TarGzReader::ensure(std::size_t count)
{
    while (end_ - begin_ < count)
        if (unpackMore() == 0 && end_ - begin_ < count) return false;
    return true;
}

// Refills only when the window is empty, so counts far larger than the window work and unpackMore
// has room.
void TarGzReader::skip(std::uint64_t count)
{
    while (count > 0) {
        if (begin_ == end_ && unpackMore() == 0) throw ArchiveError("the archive ends early");
        const std::size_t n = std::size_t(std::min<std::uint64_t>(count, end_ - begin_));
        begin_ += n;
        taken_ += n;
        count -= n;
    }
}

std::optional<MemberHeader> TarGzReader::next()
{
    while (!archiveDone_) {
        // Whatever the caller left unread goes first. For a 700-byte member that is 1024 bytes if
        // its data was not taken, and just the 324 of padding if it was.
        skip(left_ + padding_);
        left_ = padding_ = 0;
        if (!ensure(kBlock)) throw ArchiveError("the archive ends early");
        MemberHeader header;
        if (!parseHeader(out_.data() + begin_, header)) {
            // What follows the end (tar's own zeros) is read to the end of the gzip stream, so
            // that its check sum is compared and a cut-short file is noticed.
            archiveDone_ = true;
            do {
                if (std::any_of(out_.data() + begin_, out_.data() + end_, [](char c) { return c != 0; }))
                    throw ArchiveError("more follows the end of the archive");
                begin_ = end_;
            } while (unpackMore() > 0);
            if (std::any_of(out_.data() + begin_, out_.data() + end_, [](char c) { return c != 0; }))
                throw ArchiveError("more follows the end of the archive");
            begin_ = end_;
            break;
        }
        begin_ += kBlock;
        taken_ += kBlock;
        // A header claiming more than the limit leaves is refused before any data is read.
        if (header.size > limit_ - std::min(limit_, taken_)) throw ArchiveTooLarge("a member larger than allowed");
        left_ = header.size;
        padding_ = paddingOf(header.size);
        if (header.type == '0' || !header.name.empty()) return header;
    }
    return std::nullopt;
}

// Leaves the padding for the next call of next; a folder, or a second call, hands over nothing.
// Each piece points into the window, which later reads overwrite, so a sink that keeps the bytes
// must copy them.
void TarGzReader::data(const std::function<void(std::string_view piece)> &take)
{
    while (left_ > 0) {
        if (begin_ == end_ && unpackMore() == 0) throw ArchiveError("the archive ends early");
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left_, end_ - begin_));
        take(std::string_view(out_.data() + begin_, n));
        // Counted as read only after the sink returns: if it throws, the piece is still unread and
        // next can skip it.
        begin_ += n;
        taken_ += n;
        left_ -= n;
    }
}

} // namespace pubserver::archive
