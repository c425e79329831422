// Huge-page advice for large blocks: it lands on a block malloc() mapped on its own and covers
// its whole mapping (the mapping is not cut in two), smaller blocks get none, and nothing of
// a block or around it is read (AddressSanitizer checks that in scripts/test-sanitize).
#include "support/test_registry.h"
#include "utils/large_blocks.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTest>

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
};

PUBLISHING_TEST(LargeBlocksTest)
#include "large_blocks_test.moc"
