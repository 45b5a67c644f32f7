#pragma once
// A window's list of what a folder holds (its scenarios, its presets, its colour schemes), read off the
// window's thread. The program's own folders may be links into a share, and a share whose server died
// answers no listing for minutes: the window asks, and fills its list when the answer comes. A disk that
// answers gives it within a moment (PoolLookups::waitAMoment), inside the call, as a read on the window's
// thread did; past that the list fills from the event loop.
#include "platform/disk/folderlisting.h"
#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

namespace ovalis {

class ListedFolder {
public:
    using Read = std::function<FolderListing(const ReachedPath& reached)>;
    using Listed = std::function<void(const FolderListing& listing)>;

    // Reads `folder` (named as the program names its folders: links and all, each name matched without
    // regard to case) as `reading` says, on the pool, under the key of the disk it leads to, and hands the
    // listing to `listed` on the window's thread. The listing of a folder asked for later drops this one's;
    // none comes once this object has gone.
    void ask(const QString& folder, const FolderReading& reading, Listed listed) {
        ask(
            folder,
            [folder, reading](const ReachedPath& reached) {
                FolderListing listing = readReachedFolder(reached, reading);
                listing.folder = folder;
                return listing;
            },
            std::move(listed));
    }
    // The same with a read of the asker's own: `read` runs on the pool, where the walk reached the folder
    // (it may do there what must come before the listing, and may hang as long as the disk does).
    void ask(const QString& folder, Read read, Listed listed) {
        const std::uint64_t asked = ++m_asked;
        const auto pending = m_lookups.startAt(PathWalk(folder, PathWalk::Names::AnyCase), std::move(read));
        m_waiting = !m_lookups.waitAMoment({pending});
        if (!m_waiting) {
            listed(pending->found());
            return;
        }
        m_lookups.whenAnswered(pending,
                               [this, asked, listed = std::move(listed)](const FolderListing& listing) {
                                   if (asked != m_asked) return; // a newer listing was asked for
                                   m_waiting = false;
                                   listed(listing);
                               });
    }
    // The listing last asked for has not come yet.
    bool waiting() const { return m_waiting; }

private:
    PoolLookups<FolderListing> m_lookups;
    std::uint64_t m_asked = 0;
    bool m_waiting = false;
};

} // namespace ovalis
