#include "platform/filelookups.h"

namespace ovalis {

FileLookups::FileLookups(Poster post, WatchedPool& pool)
    : m_client(kLookupStuckAfter, pool), m_lookups(m_client, std::move(post)) {}

FileLookups::~FileLookups() = default;

std::shared_ptr<FileLookups::Pending> FileLookups::start(const QString& key,
                                                         std::function<FoundFile()> look) {
    // Keys of their own: a look-up does not wait for a read of the same file that hangs on the sound's side.
    return m_lookups.start((QStringLiteral("look-up:") + key).toStdString(), std::move(look));
}

void FileLookups::wait(const std::vector<std::shared_ptr<Pending>>& pending) {
    m_lookups.wait(pending, m_lookups.anyLate() ? kPatienceWhileLate : m_patience);
}

} // namespace ovalis
