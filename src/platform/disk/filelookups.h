#pragma once
// Look-ups of the user's own files (is it there, what its name is on the disk) off the window's thread. Such
// a file may sit on a network share, and a share whose server died answers no look-up, not even a stat:
// the window never makes one itself. It starts the look-ups of what it loads, waits a moment for them all
// together, and takes the late answers from the event loop; until then the file is not yet known, which is
// not the same as missing.
#include "platform/disk/poollookups.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ovalis {

// What a look-up of a file found.
struct FoundFile {
    QString path;        // the file the name leads to
    bool exists = false; // a file the program can use is there
};

class FileLookups {
public:
    explicit FileLookups(Poster post = {}, WatchedPool& pool = WatchedPool::shared());
    ~FileLookups();
    FileLookups(const FileLookups&) = delete;
    FileLookups& operator=(const FileLookups&) = delete;

    // One look-up as the window holds it: answered() once the answer is taken, found() then holds it.
    using Pending = PoolLookups<FoundFile>::Pending;

    // Starts `look` on the pool. It may hang; it must own what it touches. `path` names the file: a look-up
    // on a share whose first one hangs waits behind it instead of taking another thread (runOnDisk).
    // `look` is handed what the walk reached (a ReachedPath, or its text), and acts on that. By the disk the
    // path leads to: a look-up never waits for a read of the same file that hangs on the sound's side, whose
    // jobs are keyed by the file, nor for a question stuck on another disk.
    template <class Where, class Look> std::shared_ptr<Pending> start(Where where, Look look) {
        return m_lookups.startAt(std::move(where), std::move(look));
    }
    // The same, asking `then` about `next` where `look` finds nothing (PoolLookups::startAtOr).
    template <class Where, class Look, class Next, class Then>
    std::shared_ptr<Pending> startOr(Where where, Look look, Next next, Then then) {
        return m_lookups.startAtOr(std::move(where), std::move(look), std::move(next), std::move(then));
    }
    // Waits for the look-ups a moment for all of them together (PoolLookups::waitAMoment); those back by
    // then are answered().
    void wait(const std::vector<std::shared_ptr<Pending>>& pending) { m_lookups.waitAMoment(pending); }
    // For a look-up not answered(): `late` runs on the window's thread, from its event loop, once the answer
    // is there.
    void whenAnswered(const std::shared_ptr<Pending>& pending, std::function<void(const FoundFile&)> late) {
        m_lookups.whenAnswered(pending, std::move(late));
    }

    // Blocks until every look-up started has come back (tests).
    void waitIdle() { m_client.waitIdle(); }

private:
    WatchedPool::Client m_client;
    PoolLookups<FoundFile> m_lookups;
};

} // namespace ovalis
