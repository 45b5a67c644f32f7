#pragma once
// Look-ups of the user's own files (is it there, what its name is on the disk) off the window's thread. Such
// a file may sit on a network share, and a share whose server died answers no look-up, not even a stat:
// the window never makes one itself. It starts the look-ups of what it loads, waits a moment for them all
// together, and takes the late answers from the event loop; until then the file is not yet known, which is
// not the same as missing.
#include "platform/answerpatience.h"
#include "platform/poollookups.h"

#include <QString>

#include <chrono>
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
    // How long a batch of look-ups is waited for, altogether: far longer than any disk that answers takes,
    // short enough that a share gone quiet costs the window no more than a moment. While an earlier
    // look-up has not come back, the next batch waits only kPatienceWhileLate: each new load of files on a
    // dead share must not cost the window the full moment again.
    static constexpr auto kPatience = std::chrono::milliseconds(50);
    static constexpr auto kPatienceWhileLate = std::chrono::milliseconds(5);

    explicit FileLookups(Poster post = {}, WatchedPool& pool = WatchedPool::shared());
    ~FileLookups();
    FileLookups(const FileLookups&) = delete;
    FileLookups& operator=(const FileLookups&) = delete;

    // One look-up as the window holds it: answered() once the answer is taken, found() then holds it.
    using Pending = PoolLookups<FoundFile>::Pending;

    // Starts `look` on the pool. It may hang; it must own what it touches. `key` names the file, so a second
    // look-up of a file whose first one hangs waits behind it instead of taking another thread.
    std::shared_ptr<Pending> start(const QString& key, std::function<FoundFile()> look);
    // Waits for the look-ups, at most the patience for all of them together; those back by then are
    // answered().
    void wait(const std::vector<std::shared_ptr<Pending>>& pending);
    // For a look-up not answered(): `late` runs on the window's thread, from its event loop, once the answer
    // is there.
    void whenAnswered(const std::shared_ptr<Pending>& pending, std::function<void(const FoundFile&)> late) {
        m_lookups.whenAnswered(pending, std::move(late));
    }

    // Tests of healthy files set the patience long, so a loaded machine cannot make a file answer late.
    void setPatience(std::chrono::milliseconds patience) { m_patience = patience; }

    // Blocks until every look-up started has come back (tests).
    void waitIdle() { m_client.waitIdle(); }

private:
    std::chrono::milliseconds m_patience = kPatience;
    WatchedPool::Client m_client;
    PoolLookups<FoundFile> m_lookups;
};

} // namespace ovalis
