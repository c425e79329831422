#pragma once
// The print system's list of printers, read on a worker thread and lent to Qt's printing.
//
// Where printers are also discovered on the network (Avahi), every reading of the list waits a
// quarter of a second or more for answers, and Qt's print dialog reads it twice as it is
// built, on the interface thread, after its printer has read it once more. The program reads
// it once, off the interface thread, just before the dialog is built; the dialog's readings
// in the seconds after are answered with copies of that list.
//
// It leans on two programs' internals: Qt's CUPS printing plugin asks for the list through
// libcups' cupsGetDests, which the program answers itself (the executable exports its own
// cupsGetDests, which the dynamic linker finds before libcups'), and the copies are made and
// freed by libcups' own cupsCopyDest and cupsFreeDests. PUBLISHING_KEEP_PRINTER_LIST=0
// turns it off: every reading then goes to libcups, where it is made.
//
// Not done at Qt's level: its print dialog takes no list from outside, and one dialog kept for
// the program's run still reads it twice at its first print, then hands the next print the last
// one's copies and paper (its fields follow the printer only when the printer is changed).
namespace PrinterList {
// Reads the list from the print system now, for what Qt's printing asks in the next seconds.
// Blocks for as long as the print system takes: called from a worker thread.
void refresh();
// Whether readings are answered from the list read (the switch, read at each call).
bool kept();
// How many times the print system's own list has been read in this process.
int reads();
}
