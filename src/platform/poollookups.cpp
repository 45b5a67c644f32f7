#include "platform/poollookups.h"

#include "platform/answerpatience.h"

#include <QCoreApplication>

namespace ovalis {

void postToEventLoop(std::function<void()> call) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

WatchedPool::Client& lookupClient() {
    static WatchedPool::Client* const client = new WatchedPool::Client(kLookupStuckAfter);
    return *client;
}

} // namespace ovalis
