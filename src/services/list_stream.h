#pragma once
// A list answer cut into pieces of whole elements while it arrives (ListStream), for the
// list readers (services/list_readers.h) to read each piece as soon as it is complete.
#include "services/json_elements.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class QNetworkReply;

// A run of elements of an answer's array: its bytes [begin, end) and how many it holds.
struct ListPiece
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype count = 0;
};

// A piece of an answer as it arrived, in a block of its own (the piece lies within it).
struct ArrivedPiece
{
    QByteArray bytes;
    ListPiece piece;
};

// Cuts a list answer into pieces of whole elements while its bytes arrive, on the thread that
// receives them, and hands each on as soon as it is complete. Only an answer of an accepted
// status in UTF-8 is read so; another, or one that proves not to be an array before any
// piece went, stays the exchange's. While a few MB of pieces wait to be read it takes no
// more: the rest waits in the connection (the server pauses), not in fresh memory here.
class ListStream
{
public:
    ListStream(qsizetype pieceBytes, std::function<void(ArrivedPiece)> deliver);
    ~ListStream();
    ListStream(const ListStream &) = delete;
    ListStream &operator=(const ListStream &) = delete;
    // Pieces are of up to kListPieceBytes of the answer (one element at least), by default
    // small enough that their text and parsed form stay in the heap and the caches, and of
    // up to kListPieceElements elements.
    static constexpr qsizetype kListPieceBytes = 256 * 1024;
    static constexpr qsizetype kListPieceElements = 4096;
    // Bytes read out of the reply at once: a piece is cut as soon as it is complete, so the
    // bytes after it that move to the next block stay few.
    static constexpr qint64 kStep = 64 * 1024;
    // The exchange's reply, the statuses it accepts and its body.
    void attach(QNetworkReply *reply, QList<int> accepted, std::shared_ptr<QByteArray> body);
    // Takes what the reply holds and answers true, or answers false when the bytes are the
    // exchange's (those taken so far are then put into its body). `last`: the reply has
    // finished, and all of it is taken however many pieces wait.
    bool take(bool last = false);
    // Once the last byte is taken: hands on the last piece, or gives the bytes back to the
    // body when the answer is no whole array and none went.
    void finish();
    // A piece handed on was read (on any thread): once few bytes wait, the stream reads on.
    void pieceRead(qsizetype bytes);
    // The blocks of pieces read, used again for the next pieces while any list arrives (and
    // let go once none does): each fresh block's pages were faults on the interface thread
    // as the bytes were copied in. A block of at least `capacity`, empty.
    static QByteArray pieceBlock(qsizetype capacity);
    static void pieceBlockRead(QByteArray block);
    // The answer's bytes went into pieces, not into the response.
    bool streamed() const { return m_mode == Mode::Streaming; }
    // ... and all of them, as one well-formed array.
    bool intact() const { return m_mode == Mode::Streaming && !m_broken; }
    // The bytes after the last piece.
    const QByteArray &rest() const { return m_current; }

private:
    // Bytes handed on and not yet read at which the stream stops taking, and below which it
    // takes again: enough for every reading thread to have pieces waiting.
    static constexpr qsizetype kWaitingAtMost = 4 * 1024 * 1024;
    static constexpr qsizetype kReadOnBelow = 2 * 1024 * 1024;
    enum class Mode { Undecided, Streaming, Whole };
    void cut(bool last);

    const qsizetype m_pieceBytes;
    const std::function<void(ArrivedPiece)> m_deliver;
    Mode m_mode = Mode::Undecided;
    bool m_broken = false;
    qsizetype m_pieces = 0;
    QByteArray m_current; // from the first byte not yet in a piece
    JsonElements::Splitter m_splitter;
    QPointer<QNetworkReply> m_reply;
    QList<int> m_accepted;
    std::shared_ptr<QByteArray> m_body;
    std::atomic<qsizetype> m_waiting{0};
    std::atomic<bool> m_paused{false};
    // Takes again on this thread when woken from a reading thread.
    QObject m_waker;
};
