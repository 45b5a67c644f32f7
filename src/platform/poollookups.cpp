#include "platform/poollookups.h"

#include "platform/answerpatience.h"
#include "platform/mounttable.h"

#include <QCoreApplication>

namespace ovalis {

void postToEventLoop(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [call = std::move(call)] {
            // An error out of the event loop ends the program, whatever it is doing (an exit that saves).
            try {
                call();
            } catch (const std::exception& error) {
                qWarning("A late answer's handler stopped on an error: %s", error.what());
            } catch (...) {
                qWarning("A late answer's handler stopped on an error");
            }
        },
        Qt::QueuedConnection);
}

std::string shareKey(const QString& path) {
    // The table is read again only when it has changed.
    return (QStringLiteral("share:") + mountPointInTable(path, MountTable::current().mountPoints()))
        .toStdString();
}

WatchedPool::Client& lookupClient() {
    static WatchedPool::Client* const client = new WatchedPool::Client(kLookupStuckAfter);
    return *client;
}

} // namespace ovalis
