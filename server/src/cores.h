#pragma once

namespace pubserver {

// The cores this process may run on (its CPU affinity), and those of them nothing works on
// now: each thread of this server answering a request or compressing holds one while it does
// (BusyCore), the asking one too, and other processes hold what they used of them in the last
// fifth of a second (the server's own use left out). When the cores are all taken, a
// compressed answer's pieces wait their turn behind other work at every hand-over.
unsigned usableCores();
unsigned spareCores();
// Marks the calling thread as working on a core while it lives.
class BusyCore
{
public:
    BusyCore();
    ~BusyCore();
    BusyCore(const BusyCore &) = delete;
    BusyCore &operator=(const BusyCore &) = delete;
    static unsigned count(); // threads marked now
};

} // namespace pubserver
