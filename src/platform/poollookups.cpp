#include "platform/poollookups.h"

#include "platform/answerpatience.h"

#include <QCoreApplication>

#include <atomic>

namespace ovalis {

void postToEventLoop(std::function<void()> call) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

namespace {
std::atomic<long long> g_patienceMs{kAnswerPatience.count()};
} // namespace

std::chrono::milliseconds answerPatience() {
    return std::chrono::milliseconds(g_patienceMs.load());
}

void setAnswerPatience(std::chrono::milliseconds patience) {
    g_patienceMs.store(patience.count());
}

WatchedPool::Client& lookupClient() {
    static WatchedPool::Client* const client = new WatchedPool::Client(std::chrono::milliseconds(200));
    return *client;
}

} // namespace ovalis
