#pragma once
// Questions a window asks of a disk (is this file there, what is in this folder, how much room is left),
// answered off the window's thread. Any of them may sit on a network share, and a share whose server died
// answers no look-up, listing or free-space query for minutes: the window never asks one itself. It starts
// the question on the watched pool, waits a bounded moment where it needs the answer at once, and otherwise
// takes the answer from its event loop when it comes; until then the answer is not yet known, which is not
// the same as "nothing there".
//
// Every disk question keeps one rule, so that a dead share holds only the questions that lead into it:
// - A question touches only the disk whose key it holds. Its path is walked one disk at a time (PathWalk),
//   and it then acts on the path its walk reached, never on the path as written: a link changed meanwhile
//   cannot carry it onto another disk under this disk's key.
// - An entry a listing finds that is another disk's (a link onto it, or its own folder: a mount point) is
//   asked on that disk, for a moment, and listed without its details when that disk does not answer.
// - A healthy disk's questions never queue behind a slow healthy one: a folder's listing, the one long
//   question, goes on a lane of its disk of its own, so look-ups on that disk, and walks through it, go on
//   beside it. A listing waits behind a listing of its disk; a dead share holds one thread for its
//   questions and one for its listings.
// - No pool job waits for another pool job's turn: the short looks a running job waits a moment for have
//   threads of their own (glanceClient), where a dead share holds one more.
//
// Paths are only named here, not walked: the walk, which reads the mount table, is the platform's (Qt), and
// the sound library, which has no Qt, asks its questions through the same shape with the walk handed to it.
#include "platform/disk/answerpatience.h"
#include "platform/disk/watchedpool.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The questions about paths are the platform's: the sound library, built without Qt, asks none of them.
#if __has_include(<QString>)
#include "platform/disk/pathwalk.h"
#endif

class QString;

namespace ovalis {

class FolderListing;
class PathWalk;
class ReachedPath;

// Hands `question` what the walk reached: as the disk names it, where it takes a ReachedPath; as text, for a
// question that only shows or keeps the path it was given.
template <class Question, class Reached>
decltype(auto) askReached(Question& question, const Reached& reached) {
    if constexpr (std::is_invocable_v<Question&, const Reached&>)
        return question(reached);
    else
        return question(reached.text());
}

// The walk of a question's path: as written, or as the asker made it.
PathWalk walkOf(const QString& path);
inline PathWalk&& walkOf(PathWalk&& walk) {
    return std::move(walk);
}

// A disk's two lanes: its questions (look-ups, the walks through it), each a moment's work on a disk that
// answers, and its folders' listings, which may take a second on a big folder. Each lane runs one job at a
// time, so a dead share holds a thread on each at most.
enum class DiskLane { Questions, Listings };

// Hands a function to the window's thread, to be run there later from its event loop (called on the pool's
// threads).
using Poster = std::function<void(std::function<void()>)>;

// The application's event loop; a function handed over when there is no application is dropped. What it
// throws stops it alone: it is logged, and never reaches the event loop, which cannot carry it.
void postToEventLoop(std::function<void()> call);

// Runs `call` on the pool, under the key of the disk `walk` leads to: the walk goes on from disk to disk,
// each step keyed by the disk it asks (PathWalk), so a question waits only behind those of the disks its path
// leads through, and a dead share holds one thread however many names are tried on it, whatever path leads
// there. `call` is handed where the walk got to: the path with no link left in it, as the disk names it,
// which is what it must act on. It runs on `lane` of the disk at the walk's end.
void runOnDisk(WatchedPool::Client& client, PathWalk walk,
               std::function<void(const ReachedPath& reached)> call, bool first = false,
               DiskLane lane = DiskLane::Questions);
void runOnDisk(WatchedPool::Client& client, const QString& path,
               std::function<void(const ReachedPath& reached)> call, bool first = false,
               DiskLane lane = DiskLane::Questions);
// Walks `path` as runOnDisk does, and then runs `read` on the path reached under `fileKey`, behind the jobs
// of that key, again and again while it gives true. A path leads through a disk's folders, but a read
// touches only its file: a disk that does not answer holds the walk, and a file whose reads hang on a disk
// that answers holds only the reads of that file, not the disk's other questions.
void readOnDisk(WatchedPool::Client& client, const QString& path, std::string fileKey,
                std::function<bool(const ReachedPath& reached)> read, bool first = false);

// The pool's client for the windows' questions: never destroyed, so a question stuck on a dead share never
// holds the close of the window that asked it. A question not back after 200 ms has its thread written off,
// and the healthy work goes on on another: one that answers takes a millisecond.
WatchedPool::Client& lookupClient();
// The lane of the short looks that a job running on the pool waits a moment for (where a link or a mount
// point a listing finds leads): threads of its own, written off as lookupClient's are. On the shared pool
// such a look could wait for a thread held by the very jobs waiting for it; here it waits only behind the
// other looks at its disk.
WatchedPool::Client& glanceClient();

// One asker's questions. Late answers are handed over only while this object lives: a window that keeps its
// lookups as a member is never called after it has closed, however late a share answers.
template <class T> class PoolLookups {
public:
    // One question as the window holds it. Only the window's thread touches it, but for the answer, which
    // the pool sets.
    class Pending {
    public:
        // The answer has been taken (by a wait, or as it came): found() holds it.
        bool answered() const { return m_taken; }
        const T& found() { return m_answer.value(); }

    private:
        friend class PoolLookups;
        Answer<T> m_answer;
        bool m_taken = false;
        bool m_overdue = false; // a wait gave up on it: later waits do not wait for it again
        std::function<void(const T&)> m_late;
    };

    explicit PoolLookups(WatchedPool::Client& client = lookupClient(), Poster post = postToEventLoop)
        : m_client(client), m_post(std::move(post)) {}
    ~PoolLookups() {
        for (const auto& weak : m_out)
            if (const auto pending = weak.lock()) pending->m_late = nullptr;
    }
    PoolLookups(const PoolLookups&) = delete;
    PoolLookups& operator=(const PoolLookups&) = delete;

    // Starts `look` on the pool. It may hang; it must own what it touches. `key` names what it touches (a
    // drive, a device), so a second question about something whose first one hangs waits behind it instead
    // of taking another thread.
    std::shared_ptr<Pending> start(const std::string& key, std::function<T()> look) {
        auto pending = track();
        m_client.run(key, once(pending, std::move(look)));
        return pending;
    }
    // Starts `look`, a question about `where` (a path, or a walk the asker made of one: one that matches
    // names without regard to case), on the pool: under the key of the disk the path leads to (runOnDisk),
    // which it waits behind, and no other. `look` is handed what the walk reached (a ReachedPath, or its
    // text for a question that only shows it), and acts on that. A folder's listing goes on its disk's lane
    // for listings. `first` puts it before the jobs waiting (a question the window waits a moment for, which
    // must not wait for the sounds' decoding).
    template <class Where, class Look>
    std::shared_ptr<Pending> startAt(Where where, Look look, bool first = false) {
        auto pending = track();
        runOnDisk(
            m_client, walkOf(std::move(where)),
            [pending, look = std::optional<Look>(std::move(look)),
             post = m_post](const ReachedPath& reached) mutable {
                T found = askReached(*look, reached);
                look.reset(); // what it owns goes now, not when the window takes the answer
                answer(pending, std::move(found), post);
            },
            first, kLane);
        return pending;
    }
    // Starts `look` about `where` as startAt does; where it has no answer (nothing), `then` is asked about
    // `next` in its place, on the disk that path leads to, and gives the answer: a second place to look for
    // a file is asked under its own disk's key, never under the first's.
    template <class Where, class Look, class Next, class Then>
    std::shared_ptr<Pending> startAtOr(Where where, Look look, Next next, Then then) {
        auto pending = track();
        runOnDisk(
            m_client, walkOf(std::move(where)),
            [pending, look = std::optional<Look>(std::move(look)),
             next = std::optional<Next>(std::move(next)), then = std::optional<Then>(std::move(then)),
             client = &m_client, post = m_post](const ReachedPath& reached) mutable {
                std::optional<T> found = askReached(*look, reached);
                look.reset();
                if (found) return answer(pending, std::move(*found), post);
                runOnDisk(
                    *client, walkOf(std::move(*next)),
                    [pending, then = std::move(then), post](const ReachedPath& reached) mutable {
                        T found = askReached(*then, reached);
                        then.reset(); // what it owns goes now, not when the window takes the answer
                        answer(pending, std::move(found), post);
                    },
                    false, kLane);
            },
            false, kLane);
        return pending;
    }
    // Starts `read`, a question answered by reading the file at `path` (its header, its length), on the
    // pool: the path is walked under the key of the disk it leads to, as startAt's questions are, and `read`
    // then runs under `fileKey`, the key of the file's other reads (its decoding, a stream's refills), behind
    // them (readOnDisk). It runs again, each time behind the jobs waiting for that key, until it gives the
    // answer: a long read goes a stretch at a time, and the file's other reads go on between. `first` puts
    // it before the jobs waiting (a read the window waits a moment for, which must not wait for decoding).
    template <class Read>
    std::shared_ptr<Pending> startReadAt(const QString& path, const std::string& fileKey, Read read,
                                         bool first = false) {
        auto pending = track();
        readOnDisk(
            m_client, path, fileKey,
            [pending, read = std::optional<Read>(std::move(read)),
             post = m_post](const ReachedPath& reached) mutable {
                std::optional<T> found = askReached(*read, reached);
                if (!found) return true;
                read.reset(); // what it owns goes now, not when the window takes the answer
                answer(pending, std::move(*found), post);
                return false;
            },
            first);
        return pending;
    }
    // The same, queued on the pool by `queue` (on this object's client), which is handed the job that runs
    // `read`: for an asker that finds the keys of its reads its own way.
    std::shared_ptr<Pending> startRead(const std::function<void(WatchedPool::Job)>& queue,
                                       std::function<std::optional<T>()> read) {
        auto pending = track();
        queue([pending, read = std::move(read), post = m_post]() mutable {
            std::optional<T> found = read();
            if (!found) return true;
            read = nullptr; // what it owns goes now, not when the window takes the answer
            answer(pending, std::move(*found), post);
            return false;
        });
        return pending;
    }

    // Waits for the questions, at most `patience` for all of them together, and not at all for one an
    // earlier wait gave up on. Those back by then are answered(); true when all are.
    bool wait(const std::vector<std::shared_ptr<Pending>>& pending, std::chrono::milliseconds patience) {
        const auto end = std::chrono::steady_clock::now() + patience;
        bool all = true;
        for (const auto& p : pending) {
            if (p->m_taken) continue;
            const auto left = std::max(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()),
                std::chrono::milliseconds(0));
            if (p->m_answer.wait(p->m_overdue ? std::chrono::milliseconds(0) : left)) {
                p->m_taken = true;
            } else {
                p->m_overdue = true;
                all = false;
            }
        }
        return all;
    }

    // Waits for the questions a moment (answerPatience), a tenth of it while an earlier question waited for
    // in vain has still not come back. Those back by then are answered(); true when all are.
    bool waitAMoment(const std::vector<std::shared_ptr<Pending>>& pending) {
        return wait(pending, anyLate() ? answerPatienceWhileLate() : answerPatience());
    }

    // For a question not answered(): `late` runs on the window's thread, from its event loop, once the answer
    // is there (while this object lives). A second call replaces the first.
    void whenAnswered(const std::shared_ptr<Pending>& pending, std::function<void(const T&)> late) {
        if (!pending->m_taken) pending->m_late = std::move(late);
    }

    // Starts `look` (start) and hands its answer to `answer` on the window's thread: at once, inside this
    // call, when it comes within `patience`, else from the event loop when it comes (while this object
    // lives).
    std::shared_ptr<Pending> ask(const std::string& key, std::function<T()> look,
                                 std::function<void(const T&)> answer,
                                 std::chrono::milliseconds patience = std::chrono::milliseconds(0)) {
        return answerWhenThere(start(key, std::move(look)), std::move(answer), patience);
    }
    // The same for a question about `path` (startAt).
    template <class Where, class Look>
    std::shared_ptr<Pending> askAt(Where where, Look look, std::function<void(const T&)> answer,
                                   std::chrono::milliseconds patience = std::chrono::milliseconds(0)) {
        return answerWhenThere(startAt(std::move(where), std::move(look)), std::move(answer), patience);
    }

    // Whether a question waited for in vain has still not come back.
    bool anyLate() const {
        for (const auto& weak : m_out)
            if (const auto pending = weak.lock(); pending && pending->m_overdue && !pending->m_answer.ready())
                return true;
        return false;
    }

private:
    static constexpr DiskLane kLane =
        std::is_same_v<T, FolderListing> ? DiskLane::Listings : DiskLane::Questions;

    // A new question, kept track of until it is taken.
    std::shared_ptr<Pending> track() {
        std::erase_if(m_out, [](const std::weak_ptr<Pending>& weak) {
            const auto held = weak.lock();
            return !held || held->m_taken;
        });
        auto pending = std::make_shared<Pending>();
        m_out.push_back(pending);
        return pending;
    }

    // A question asked once, as the pool runs it.
    std::function<void()> once(std::shared_ptr<Pending> pending, std::function<T()> look) const {
        return [pending = std::move(pending), look = std::move(look), post = m_post]() mutable {
            T found = look();
            look = nullptr; // what it owns goes now, not when the window takes the answer
            answer(pending, std::move(found), post);
        };
    }

    // On the pool: sets the question's answer and hands it to the window's thread.
    static void answer(const std::shared_ptr<Pending>& pending, T found, const Poster& post) {
        pending->m_answer.set(std::move(found));
        if (!post) return;
        post([pending] {
            if (pending->m_taken) return;
            pending->m_taken = true;
            if (const auto late = std::exchange(pending->m_late, nullptr)) late(pending->m_answer.value());
        });
    }

    std::shared_ptr<Pending> answerWhenThere(std::shared_ptr<Pending> pending,
                                             std::function<void(const T&)> answer,
                                             std::chrono::milliseconds patience) {
        if (wait({pending}, patience))
            answer(pending->found());
        else
            whenAnswered(pending, std::move(answer));
        return pending;
    }

    WatchedPool::Client& m_client;
    Poster m_post;
    std::vector<std::weak_ptr<Pending>> m_out; // not yet taken, as far as known
};

} // namespace ovalis
