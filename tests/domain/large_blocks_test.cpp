// Huge-page advice for large blocks: it lands on a block malloc() mapped on its own and covers
// its whole mapping (the mapping is not cut in two), smaller blocks get none, and nothing of
// a block or around it is read (AddressSanitizer checks that in scripts/test-sanitize).
#include "support/test_registry.h"
#include "utils/large_blocks.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTest>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The "VmFlags" line of the mapping that holds `address` (/proc/self/smaps); empty when it
// cannot be read.
QByteArray flagsOfMapping(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return {};
    const auto at = quintptr(address);
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        // A mapping's first line: "from-to perms offset device inode path".
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        bool ok1 = false, ok2 = false;
        const quintptr from = dash > 0 ? line.left(dash).toULongLong(&ok1, 16) : 0;
        const quintptr to = space > dash ? line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16) : 0;
        if (ok1 && ok2) {
            inside = from <= at && at < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line;
        }
    }
    return {};
}

bool glibcAllocator()
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    return false;
#else
    return true;
#endif
}

} // namespace

class LargeBlocksTest : public QObject
{
    Q_OBJECT
private slots:
    void adviceCoversMappedBlocksOnly()
    {
        LargeBlocks::mapSeparately();
        QList<QByteArray> blocks;
        for (const qsizetype size : {qsizetype(1), qsizetype(100), qsizetype(4000), qsizetype(4096 - 33),
                                     qsizetype(1024 * 1024 - 33), qsizetype(3 * 1024 * 1024)}) {
            QByteArray block(size, 'x');
            LargeBlocks::adviseHugePagesOfBlock(block.constData(), std::size_t(block.capacity()));
            blocks << block;
        }
        QList<double> numbers;
        numbers.reserve(200'000);
        LargeBlocks::adviseHugePagesOfBlock(numbers.constData(), std::size_t(numbers.capacity()) * sizeof(double));
        LargeBlocks::adviseHugePagesOfBlock(nullptr, 1 << 30);

        if (!glibcAllocator() || !QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
            QSKIP("huge-page advice is checked with glibc's allocator only");
        // The large blocks' mappings carry the advice ("hg") from their first byte to their
        // last: not cut. The small ones, in the heap, carry none.
        const QByteArray &large = blocks.constLast();
        const QByteArray flags = flagsOfMapping(large.constData());
        QVERIFY2(flags.contains(" hg"), flags.constData());
        QCOMPARE(flagsOfMapping(large.constData() + large.capacity() - 1), flags);
        QVERIFY(flagsOfMapping(numbers.constData()).contains(" hg"));
        QVERIFY(!flagsOfMapping(blocks.constFirst().constData()).contains(" hg"));
    }

    // A thread's heap prepared for a list's records: while huge pages are held, the thread's
    // next small blocks lie in room advised for them, and once they are let go the advice
    // goes (the kernel would gather a heap's scattered pages into huge ones later); preparing
    // is done once. A large block is still mapped on its own (the threshold raised for the
    // preparation is back), unadvised until asked.
    void preparedHeapTakesSmallBlocksOnly()
    {
        LargeBlocks::mapSeparately();
        struct Seen
        {
            bool prepared = false;
            bool again = true;
            QByteArray whileHeld;
            QByteArray afterwards;
            QByteArray largeFlags;
        } seen;
        std::thread thread([&seen] {
            std::vector<std::unique_ptr<char[]>> small;
            {
                const LargeBlocks::HugeHeaps held;
                seen.prepared = LargeBlocks::prepareThreadHeap(std::size_t(40) * 1024 * 1024);
                seen.again = LargeBlocks::prepareThreadHeap(std::size_t(40) * 1024 * 1024);
                for (int i = 0; i < 40'000; ++i)
                    small.push_back(std::make_unique<char[]>(100));
                seen.whileHeld = flagsOfMapping(small.back().get());
                const QByteArray large(3 * 1024 * 1024, 'x');
                seen.largeFlags = flagsOfMapping(large.constData());
            }
            seen.afterwards = flagsOfMapping(small.back().get());
        });
        thread.join();
        if (!glibcAllocator() || !QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
            QSKIP("the heap is prepared under glibc's allocator only");
        QVERIFY(seen.prepared);
        QVERIFY(!seen.again);
        QVERIFY2(seen.whileHeld.contains(" hg"), seen.whileHeld.constData());
        QVERIFY2(!seen.afterwards.contains(" hg") && seen.afterwards.contains(" nh"), seen.afterwards.constData());
        QVERIFY2(!seen.largeFlags.contains(" hg"), seen.largeFlags.constData());
    }
};

PUBLISHING_TEST(LargeBlocksTest)
#include "large_blocks_test.moc"
