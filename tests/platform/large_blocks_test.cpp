// Huge-page advice for large blocks: it lands on a block malloc() mapped on its own and covers
// its whole mapping (the mapping is not cut in two), smaller blocks get none, and nothing of
// a block or around it is read (AddressSanitizer checks that in scripts/test-sanitize).
#include "platform/large_blocks.h"
#include "support/test_registry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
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

// The share of the pages of [from, from + bytes) that are in memory (64 MB at most); -1 when
// it cannot be told. Takes nothing from the heap: a block freed there could hand pages back.
double residentShare(const void *from, std::size_t bytes)
{
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(from) & ~std::uintptr_t(page - 1);
    std::array<unsigned char, 16384> pages{};
    const std::size_t count = std::min(bytes / page, pages.size());
    if (count == 0 || mincore(reinterpret_cast<void *>(start), count * page, pages.data()) != 0) return -1;
    return double(std::count_if(pages.begin(), pages.begin() + count, [](unsigned char p) { return p & 1; }))
           / double(count);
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

    // The unused end of a block goes back to the system, whole pages only: the block's
    // contents before it and what lies after it (the next block's header) stay as they were,
    // and what went back reads as zeros.
    void releaseUnusedKeepsTheEdges()
    {
        const auto page = std::size_t(sysconf(_SC_PAGESIZE));
        char *block = static_cast<char *>(std::aligned_alloc(page, 64 * page));
        QVERIFY(block);
        std::memset(block, 'x', 64 * page);
        LargeBlocks::releaseUnused(block + 10 * page + 100, 40 * page);
        const double inside = residentShare(block + 11 * page, 39 * page);
        const double first = residentShare(block + 10 * page, page);
        const double last = residentShare(block + 50 * page, page);
        const char before = block[10 * page + 99], after = block[50 * page + 100], gone = block[20 * page];
        std::free(block);
        QCOMPARE(inside, 0.0);
        QCOMPARE(first, 1.0);
        QCOMPARE(last, 1.0);
        QCOMPARE(before, 'x');
        QCOMPARE(after, 'x');
        QCOMPARE(gone, '\0');
    }

    // A heap prepared ahead of a load with its room touched: the room asked for is in memory
    // at once (the load then takes no fault for it), and no more than it; it stays while the
    // load's reads hold huge pages, though blocks taken from it are freed; once the load is
    // over the room goes back, also when the thread read nothing of the load and frees nothing
    // after it.
    void touchedRoomGoesBackAfterTheLoad()
    {
        LargeBlocks::mapSeparately();
        // Of the 40 MB asked for, less the block the room is found by.
        constexpr std::size_t kRoom = std::size_t(38) * 1024 * 1024;
        constexpr std::size_t kBeyond = std::size_t(42) * 1024 * 1024;
        struct Seen
        {
            bool prepared = false;
            // Only an address once its block is freed: what is in memory there is asked of
            // the system.
            std::uintptr_t room = 0;
            double atOnce = -1;
            double beyond = -1;
            double afterFrees = -1;
        } seen;
        std::promise<void> prepared, loadBegun, freed, checked;
        std::thread thread([&] {
            {
                const LargeBlocks::HugeHeaps warming;
                seen.prepared =
                    LargeBlocks::prepareThreadHeap(std::size_t(40) * 1024 * 1024, LargeBlocks::Room::Touched);
            }
            // The room goes on where the thread's next block lies.
            void *first = std::malloc(64 * 1024);
            seen.room = reinterpret_cast<std::uintptr_t>(first);
            seen.atOnce = residentShare(first, kRoom);
            seen.beyond = residentShare(static_cast<const char *>(first) + kBeyond, std::size_t(16) * 1024 * 1024);
            prepared.set_value();
            loadBegun.get_future().wait();
            std::vector<std::unique_ptr<char[]>> records;
            for (int i = 0; i < 100'000; ++i)
                records.push_back(std::make_unique<char[]>(200));
            std::vector<std::unique_ptr<char[]>>().swap(records);
            std::free(first);
            seen.afterFrees = residentShare(reinterpret_cast<const void *>(seen.room), kRoom);
            freed.set_value();
            // Frees nothing more until the room has been looked at.
            checked.get_future().wait();
        });
        prepared.get_future().wait();
        double afterwards = -1;
        {
            const LargeBlocks::HugeHeaps reading;
            loadBegun.set_value();
            freed.get_future().wait();
        }
        afterwards =
            residentShare(reinterpret_cast<const void *>(seen.room + 2 * 1024 * 1024), kRoom - 2 * 1024 * 1024);
        checked.set_value();
        thread.join();
        if (!glibcAllocator()) QSKIP("the heap is prepared under glibc's allocator only");
        QVERIFY(seen.prepared);
        QVERIFY2(seen.atOnce > 0.99, QByteArray::number(seen.atOnce).constData());
        QVERIFY2(seen.beyond >= 0 && seen.beyond < 0.01, QByteArray::number(seen.beyond).constData());
        QVERIFY2(seen.afterFrees > 0.99, QByteArray::number(seen.afterFrees).constData());
        QVERIFY2(afterwards >= 0 && afterwards < 0.05, QByteArray::number(afterwards).constData());
    }

    // A thread's heap prepared for a list's records: while huge pages are held, the thread's
    // next small blocks lie in room advised for them, and once they are let go the advice
    // goes (the kernel would gather a heap's scattered pages into huge ones later); preparing
    // is done once. Then, the heap's top handed back, a large block is mapped on its own
    // again (the threshold raised for the preparation is back), unadvised until asked.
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
            }
            seen.afterwards = flagsOfMapping(small.back().get());
            // A block past the thread's cache of small ones: its free goes to the heap.
            std::free(std::malloc(64 * 1024));
            const QByteArray large(3 * 1024 * 1024, 'x');
            seen.largeFlags = flagsOfMapping(large.constData());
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

    // Each piece's switch turns it off, and turning the large blocks' mapping off turns the
    // room off with it: the checks run in a child process of this test (the switches are
    // read once), with one variable set.
    void switchTurnsItsPieceOff_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::newRow("large blocks") << QStringLiteral("PUBLISHING_MAP_LARGE_BLOCKS");
        QTest::newRow("heap room") << QStringLiteral("PUBLISHING_HEAP_ROOM");
        QTest::newRow("huge pages") << QStringLiteral("PUBLISHING_HUGE_PAGES");
    }
    void switchTurnsItsPieceOff()
    {
        QFETCH(QString, variable);
        if (qEnvironmentVariableIsSet("LARGE_BLOCKS_CHILD")) QSKIP("the child runs piecesAsSwitched only");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LARGE_BLOCKS_CHILD"), QStringLiteral("1"));
        env.insert(variable, QStringLiteral("0"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("LargeBlocksTest"), QStringLiteral("piecesAsSwitched")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : LargeBlocksTest::piecesAsSwitched()"), output.constData());
    }
    // Run by switchTurnsItsPieceOff: each piece does its work only when its switch and those
    // it needs are on.
    void piecesAsSwitched()
    {
        if (!qEnvironmentVariableIsSet("LARGE_BLOCKS_CHILD")) QSKIP("run by switchTurnsItsPieceOff");
        const auto on = [](const char *variable) { return qEnvironmentVariable(variable) != QLatin1String("0"); };
        const bool map = on("PUBLISHING_MAP_LARGE_BLOCKS");
        const bool room = map && on("PUBLISHING_HEAP_ROOM");
        const bool huge = on("PUBLISHING_HUGE_PAGES");
        QCOMPARE(LargeBlocks::enabled(LargeBlocks::Piece::MapSeparately), map);
        QCOMPARE(LargeBlocks::enabled(LargeBlocks::Piece::HeapRoom), room);
        QCOMPARE(LargeBlocks::enabled(LargeBlocks::Piece::HugePages), huge);
        LargeBlocks::mapSeparately();
        bool prepared = true;
        std::thread thread([&prepared] { prepared = LargeBlocks::prepareThreadHeap(std::size_t(40) * 1024 * 1024); });
        thread.join();
        const QByteArray large(3 * 1024 * 1024, 'x');
        LargeBlocks::adviseHugePagesOfBlock(large.constData(), std::size_t(large.capacity()));
        if (!glibcAllocator() || !QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
            QSKIP("the pieces work under glibc's allocator only");
        QCOMPARE(prepared, room);
        QCOMPARE(flagsOfMapping(large.constData()).contains(" hg"), map && huge);
    }
};

PUBLISHING_TEST(LargeBlocksTest)
#include "large_blocks_test.moc"
