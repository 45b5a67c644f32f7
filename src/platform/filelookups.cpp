#include "platform/filelookups.h"

#include "platform/answerpatience.h"

namespace ovalis {

FileLookups::FileLookups(Poster post, WatchedPool& pool)
    : m_client(kLookupStuckAfter, pool), m_lookups(m_client, std::move(post)) {}

FileLookups::~FileLookups() = default;

std::shared_ptr<FileLookups::Pending> FileLookups::start(const QString& path,
                                                         std::function<FoundFile()> look) {
    // By share: a look-up never waits for a read of the same file that hangs on the sound's side, whose jobs
    // are keyed by the file.
    return m_lookups.start(shareKey(path), std::move(look));
}

} // namespace ovalis
