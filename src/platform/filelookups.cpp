#include "platform/filelookups.h"

#include <algorithm>

namespace ovalis {

FileLookups::FileLookups(Poster post, WatchedPool& pool)
    : m_post(std::move(post)), m_client(kStuckAfter, pool) {}

FileLookups::~FileLookups() = default;

std::shared_ptr<FileLookups::Pending> FileLookups::start(const QString& key, std::function<FoundFile()> look) {
    auto pending = std::make_shared<Pending>();
    // Keys of their own: a look-up does not wait for a read of the same file that hangs on the sound's side.
    m_client.run((QStringLiteral("look-up:") + key).toStdString(),
                 [pending, look = std::move(look), post = m_post]() mutable {
                     pending->m_answer.set(look());
                     look = nullptr;
                     if (!post) return;
                     post([pending] {
                         if (pending->m_taken) return;
                         pending->m_taken = true;
                         if (const auto late = std::exchange(pending->m_late, nullptr))
                             late(pending->m_answer.value());
                     });
                 });
    return pending;
}

void FileLookups::wait(const std::vector<std::shared_ptr<Pending>>& pending) {
    std::erase_if(m_late, [](const std::weak_ptr<Pending>& p) {
        const auto held = p.lock();
        return !held || held->m_answer.ready();
    });
    const auto patience = m_late.empty() ? m_patience : kPatienceWhileLate;
    const auto end = std::chrono::steady_clock::now() + patience;
    for (const auto& p : pending) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (p->m_answer.wait(std::max(left, std::chrono::milliseconds(0))))
            p->m_taken = true;
        else
            m_late.push_back(p);
    }
}

void FileLookups::whenAnswered(const std::shared_ptr<Pending>& pending, std::function<void(const FoundFile&)> late) {
    if (pending->m_taken) return;
    pending->m_late = std::move(late);
}

} // namespace ovalis
