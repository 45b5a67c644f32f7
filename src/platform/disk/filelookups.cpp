/*
 * Ties the look-ups to a pool client of their own.
 */
#include "platform/disk/filelookups.h"

#include "platform/disk/answerpatience.h"

namespace ovalis {

// m_lookups is built on m_client, which must stay declared first.
FileLookups::FileLookups(Poster post, WatchedPool& pool)
    : m_client(kLookupStuckAfter, pool), m_lookups(m_client, std::move(post)) {}

FileLookups::~FileLookups() = default;

} // namespace ovalis
