#include "platform/disk/poollookups.h"

#include "platform/disk/answerpatience.h"
#include "platform/disk/pathwalk.h"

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

namespace {

// The key of a disk's lane for listings, beside its key for questions (PathWalk::key).
std::string laneKey(const PathWalk& walk, DiskLane lane) {
    return lane == DiskLane::Listings ? walk.key() + " listings" : walk.key();
}

} // namespace

void runOnDisk(WatchedPool::Client& client, PathWalk walk,
               std::function<void(const ReachedPath& reached)> call, bool first, DiskLane lane) {
    const std::string key = walk.key();
    client.post(key,
                WatchedPool::MovingJob([walk = std::move(walk), call = std::move(call), lane,
                                        walked = false](std::string& key) mutable {
                    if (!walked) {
                        if (walk.step()) {
                            key = walk.key(); // the rest is the other disk's to answer
                            return true;
                        }
                        walked = true;
                        walk.letGo(); // the question waits for its lane holding nothing open
                        if (laneKey(walk, lane) != key) {
                            key = laneKey(walk, lane);
                            return true;
                        }
                    }
                    call(walk.reachedPath());
                    call = nullptr; // what it holds goes here, on the pool's thread
                    return false;
                }),
                first);
}

PathWalk walkOf(const QString& path) {
    return PathWalk(path);
}

void runOnDisk(WatchedPool::Client& client, const QString& path,
               std::function<void(const ReachedPath& reached)> call, bool first, DiskLane lane) {
    runOnDisk(client, PathWalk(path), std::move(call), first, lane);
}

void readOnDisk(WatchedPool::Client& client, const QString& path, std::string fileKey,
                std::function<bool(const ReachedPath& reached)> read, bool first) {
    PathWalk walk(path);
    const std::string key = walk.key();
    client.post(key,
                WatchedPool::MovingJob([walk = std::move(walk), fileKey = std::move(fileKey),
                                        read = std::move(read), walked = false](std::string& key) mutable {
                    if (!walked) {
                        if (walk.step()) {
                            key = walk.key(); // the rest is the other disk's to answer
                            return true;
                        }
                        walked = true;
                        walk.letGo();  // the read waits for its turn holding nothing open
                        key = fileKey; // behind the file's other reads
                        return true;
                    }
                    if (read(walk.reachedPath())) return true;
                    read = nullptr; // what it holds goes here, on the pool's thread
                    return false;
                }),
                first);
}

WatchedPool::Client& lookupClient() {
    static WatchedPool::Client* const client = new WatchedPool::Client(kLookupStuckAfter);
    return *client;
}

WatchedPool::Client& glanceClient() {
    // Never destroyed, as the shared pool: a look stuck on a dead share may outlive everything else.
    static WatchedPool* const pool = new WatchedPool();
    static WatchedPool::Client* const client = new WatchedPool::Client(kLookupStuckAfter, *pool);
    return *client;
}

} // namespace ovalis
