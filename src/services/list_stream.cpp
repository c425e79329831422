#include "services/list_stream.h"

#include "services/api_transport.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringConverter>
#include <mutex>
#include <vector>

namespace {
// The blocks of pieces read, while any list arrives.
struct PieceBlocks
{
    // Enough for the pieces waiting to be read on two streams at once.
    static constexpr size_t kKeptAtMost = 32;
    std::mutex mutex;
    std::vector<QByteArray> blocks;
    int streams = 0;
};

PieceBlocks &pieceBlocks()
{
    static PieceBlocks blocks;
    return blocks;
}
} // namespace

QByteArray ListStream::pieceBlock(qsizetype capacity)
{
    PieceBlocks &kept = pieceBlocks();
    QByteArray block;
    {
        const std::lock_guard lock(kept.mutex);
        if (!kept.blocks.empty()) {
            block = std::move(kept.blocks.back());
            kept.blocks.pop_back();
        }
    }
    block.resize(0);
    block.reserve(capacity);
    return block;
}

void ListStream::pieceBlockRead(QByteArray block)
{
    // Shared or outsized blocks go: a block is taken again for a piece of the usual size.
    if (!block.isDetached() || block.capacity() > 2 * (kListPieceBytes + ListStream::kStep)) return;
    PieceBlocks &kept = pieceBlocks();
    const std::lock_guard lock(kept.mutex);
    if (kept.streams > 0 && kept.blocks.size() < PieceBlocks::kKeptAtMost) kept.blocks.push_back(std::move(block));
}

ListStream::ListStream(qsizetype pieceBytes, std::function<void(ArrivedPiece)> deliver)
    : m_pieceBytes(qMax<qsizetype>(1, pieceBytes)), m_deliver(std::move(deliver))
{
    PieceBlocks &kept = pieceBlocks();
    const std::lock_guard lock(kept.mutex);
    ++kept.streams;
}

ListStream::~ListStream()
{
    std::vector<QByteArray> gone;
    PieceBlocks &kept = pieceBlocks();
    {
        const std::lock_guard lock(kept.mutex);
        if (--kept.streams == 0) gone.swap(kept.blocks);
    }
}

void ListStream::attach(QNetworkReply *reply, QList<int> accepted, std::shared_ptr<QByteArray> body)
{
    m_reply = reply;
    m_accepted = std::move(accepted);
    m_body = std::move(body);
}

bool ListStream::take(bool last)
{
    QNetworkReply *const reply = m_reply.data();
    if (m_mode == Mode::Whole || !reply) return false;
    if (m_mode == Mode::Undecided) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray charset = ApiTransport::charsetOf(reply->rawHeader("Content-Type"));
        if (!status.isValid() || !m_accepted.contains(status.toInt())
            || QStringConverter::encodingForName(charset.constData()) != QStringConverter::Utf8) {
            m_mode = Mode::Whole;
            return false;
        }
        m_mode = Mode::Streaming;
        m_current = pieceBlock(m_pieceBytes + kStep);
    }
    for (qint64 available = reply->bytesAvailable(); available > 0; available = reply->bytesAvailable()) {
        if (!last && !m_broken && m_waiting >= kWaitingAtMost) {
            // Woken by the reading thread that brings the bytes waiting under kReadOnBelow, unless
            // they fell so far already.
            m_paused = true;
            if (m_waiting >= kReadOnBelow) break;
            m_paused = false;
        }
        const qint64 step = qMin(available, kStep);
        const qsizetype held = m_current.size();
        m_current.resize(held + step);
        const qint64 read = reply->read(m_current.data() + held, step);
        m_current.resize(held + qMax<qint64>(read, 0));
        if (read <= 0) break;
        // After a fault the rest is only kept, to be read whole.
        if (m_broken) continue;
        m_splitter.feed(m_current);
        if (m_splitter.failed()) {
            if (m_pieces == 0) {
                // No array (an object, a byte-order mark): read whole, every byte still here.
                *m_body = std::move(m_current);
                m_mode = Mode::Whole;
                return false;
            }
            m_broken = true;
            continue;
        }
        cut(false);
    }
    return true;
}

void ListStream::finish()
{
    m_reply = nullptr;
    if (m_mode != Mode::Streaming || m_broken) return;
    if (m_splitter.closed()) {
        cut(true);
        return;
    }
    if (m_pieces == 0) {
        *m_body = std::move(m_current);
        m_mode = Mode::Whole;
        return;
    }
    m_broken = true;
}

void ListStream::pieceRead(qsizetype bytes)
{
    if ((m_waiting -= bytes) < kReadOnBelow && m_paused.exchange(false))
        QMetaObject::invokeMethod(
            &m_waker, [this] { take(); }, Qt::QueuedConnection);
}

void ListStream::cut(bool last)
{
    const QList<JsonElements::Range> &found = m_splitter.found();
    while (!found.isEmpty()) {
        // As piecesOf cuts: up to m_pieceBytes and kListPieceElements, one element at least.
        const qsizetype begin = found.first().begin;
        qsizetype count = 1;
        while (count < found.size() && count < kListPieceElements && found.at(count).end - begin <= m_pieceBytes)
            ++count;
        // The element after the last found may still join this piece.
        if (count == found.size() && count < kListPieceElements && !last) return;
        const qsizetype end = found.at(count - 1).end;
        QByteArray rest = pieceBlock(m_pieceBytes + kStep);
        rest.append(m_current.constData() + end, m_current.size() - end);
        ArrivedPiece piece{std::exchange(m_current, std::move(rest)), ListPiece{begin, end, count}};
        m_splitter.drop(end, count);
        ++m_pieces;
        m_waiting += piece.bytes.size();
        m_deliver(std::move(piece));
    }
}
