#pragma once
// A test's hook into the pool's queues: something to do once a question's walk has gone past the disks it
// passes through, while the question itself waits further on (for a disk held by the test, or a lane).
#include "platform/disk/pathwalk.h"
#include "platform/disk/watchedpool.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ovalis::testing {

// Runs `then` on `client` once the walk of `path`, asked just before on the same client, has left every disk
// it goes through: behind it in the queue of each of them in turn.
inline void afterTheWalk(WatchedPool::Client& client, const QString& path, std::function<void()> then) {
    PathWalk walk(path);
    std::vector<std::string> keys{walk.key()};
    while (walk.step())
        keys.push_back(walk.key());
    struct Chain {
        static void post(WatchedPool::Client& client, std::vector<std::string> keys, std::size_t at,
                         std::function<void()> then) {
            const std::string key = keys[at];
            client.run(key, [&client, keys = std::move(keys), at, then = std::move(then)] {
                if (at + 1 == keys.size())
                    then();
                else
                    post(client, keys, at + 1, then);
            });
        }
    };
    Chain::post(client, std::move(keys), 0, std::move(then));
}

} // namespace ovalis::testing
