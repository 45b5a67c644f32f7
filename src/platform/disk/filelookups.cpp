#include "platform/disk/filelookups.h"

#include "platform/disk/answerpatience.h"

namespace ovalis {

FileLookups::FileLookups(Poster post, WatchedPool& pool)
    : m_client(kLookupStuckAfter, pool), m_lookups(m_client, std::move(post)) {}

FileLookups::~FileLookups() = default;

std::shared_ptr<FileLookups::Pending>
FileLookups::start(const QString& path, std::function<FoundFile(const QString& reached)> look) {
    // By the disk the path leads to: a look-up never waits for a read of the same file that hangs on the
    // sound's side, whose jobs are keyed by the file, nor for a question stuck on another disk.
    return m_lookups.startAt(path, std::move(look));
}

} // namespace ovalis
