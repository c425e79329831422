#include "platform/print/printer_list.h"

#include "platform/switches.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QMutex>

#include <atomic>

namespace {
// libcups' own description of a printer (cups_dest_t); its fields are not read here.
struct CupsDest
{
    char *name;
    char *instance;
    int isDefault;
    int optionCount;
    void *options;
};
using GetDests = int (*)(CupsDest **);
using CopyDest = int (*)(CupsDest *, int, CupsDest **);
using FreeDests = void (*)(int, CupsDest *);

// How long a list read serves the readings after it: the dialog is built within milliseconds
// of the reading, and a printer added later is seen at the next print.
constexpr qint64 kKeptForMs = 10'000;

struct Cups
{
    GetDests getDests = nullptr;
    CopyDest copyDest = nullptr;
    FreeDests freeDests = nullptr;

    bool valid() const { return getDests && copyDest && freeDests; }

    static const Cups &instance()
    {
        // Resolved through the library's own handle, which finds libcups' functions and not
        // the executable's cupsGetDests below.
        static const Cups cups = [] {
            Cups found;
            QLibrary library(QStringLiteral("cups"), 2);
            if (!library.load()) return found;
            found.getDests = reinterpret_cast<GetDests>(library.resolve("cupsGetDests"));
            found.copyDest = reinterpret_cast<CopyDest>(library.resolve("cupsCopyDest"));
            found.freeDests = reinterpret_cast<FreeDests>(library.resolve("cupsFreeDests"));
            return found;
        }();
        return cups;
    }
};

struct KeptList
{
    QMutex mutex;
    CupsDest *dests = nullptr;
    int count = 0;
    QElapsedTimer readAt;
};

KeptList &keptList()
{
    static KeptList list;
    return list;
}

std::atomic<int> readCount{0};

int readFromCups(const Cups &cups, CupsDest **dests)
{
    ++readCount;
    return cups.getDests(dests);
}
}

void PrinterList::refresh()
{
    const Cups &cups = Cups::instance();
    if (!cups.valid() || !kept()) return;
    CupsDest *dests = nullptr;
    const int count = readFromCups(cups, &dests);
    KeptList &list = keptList();
    QMutexLocker lock(&list.mutex);
    if (list.dests) cups.freeDests(list.count, list.dests);
    list.dests = dests;
    list.count = count;
    list.readAt.start();
}

bool PrinterList::kept()
{
    return Switches::on(Switches::kKeepPrinterList);
}

int PrinterList::reads()
{
    return readCount.load();
}

// Found by the dynamic linker before libcups' function of the same name (the executable
// exports it): Qt's printing reads the printers through it.
extern "C" __attribute__((visibility("default"))) int cupsGetDests(CupsDest **dests)
{
    const Cups &cups = Cups::instance();
    if (!cups.valid()) {
        *dests = nullptr;
        return 0;
    }
    if (PrinterList::kept()) {
        KeptList &list = keptList();
        QMutexLocker lock(&list.mutex);
        if (list.readAt.isValid() && list.readAt.elapsed() < kKeptForMs) {
            // A copy of libcups' own making, which the caller frees with cupsFreeDests.
            CupsDest *copy = nullptr;
            int copied = 0;
            for (int i = 0; i < list.count; ++i)
                copied = cups.copyDest(&list.dests[i], copied, &copy);
            *dests = copy;
            return copied;
        }
    }
    return readFromCups(cups, dests);
}
