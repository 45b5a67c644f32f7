#pragma once
// What the benchmarks of windows that list folders share: the memory the process holds, and a way to let
// the event loop and the pool finish what a window set going.
#include "platform/disk/poollookups.h"

#include <QApplication>
#include <QFile>

#include <functional>

namespace ovalis::bench {

// The resident memory of this process, in MB.
inline double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// Serves the event loop until `done`, then until every window let go has been deleted and what that set
// going (on the event loop, on the pool) has been done.
inline void serveUntil(const std::function<bool()>& done) {
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int round = 0; round < 3; ++round) {
        lookupClient().waitIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

} // namespace ovalis::bench
