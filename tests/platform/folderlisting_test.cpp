// The one folder reader of the folder lists and the file boxes: what it takes from a folder, in which
// order, and what it tells of each entry.
#include "platform/disk/folderlisting.h"
#include "support/scriptedmounttable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ovalis {
namespace {

// "name" for a file, "name/" for a folder, in the listing's order.
QStringList entries(const FolderListing& listing) {
    QStringList shown;
    for (qsizetype i = 0; i < listing.size(); ++i)
        shown << listing.name(i) + (listing.isFolder(i) ? QStringLiteral("/") : QString());
    return shown;
}

// Files and folders under names of mixed case, links to both and one that leads nowhere, a pipe and a
// hidden file: what the reader takes of each kind, without regard to case in the names and the filters.
TEST(FolderListing, TakesFilesAndFoldersSortedWithoutRegardToCaseAndLeavesTheRestOut) {
    QTemporaryDir dir;
    const QString at = dir.path() + u'/';
    QDir().mkpath(at + QStringLiteral("Songs"));
    for (const auto& [name, bytes] :
         {std::pair{"b.WAV", 3}, {"a.wav", 1}, {"notes.txt", 0}, {".hidden.wav", 0}}) {
        QFile file(at + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }
    ASSERT_TRUE(QFile::link(at + QStringLiteral("Songs"), at + QStringLiteral("to songs")));
    ASSERT_TRUE(QFile::link(at + QStringLiteral("a.wav"), at + QStringLiteral("c.wav")));
    ASSERT_TRUE(QFile::link(at + QStringLiteral("nowhere"), at + QStringLiteral("gone.wav")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at + QStringLiteral("pipe.wav")).constData(), 0600), 0);
    const QDateTime written(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    {
        QFile file(at + QStringLiteral("b.WAV"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }

    const struct {
        const char* what;
        FolderReading reading;
        QStringList listed;
    } cases[] = {
        {"everything", {}, {"a.wav", "b.WAV", "c.wav", "notes.txt", "Songs/", "to songs/"}},
        {"the folders", {.files = false}, {"Songs/", "to songs/"}},
        {"the wave files", {.folders = false, .nameFilters = {"*.WAV"}}, {"a.wav", "b.WAV", "c.wav"}},
        {"a filter leaves the folders be", {.nameFilters = {"*.txt"}}, {"notes.txt", "Songs/", "to songs/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FolderListing listing = readFolderListing(dir.path(), c.reading);
        EXPECT_TRUE(listing.found);
        EXPECT_EQ(listing.folder, dir.path());
        EXPECT_EQ(entries(listing), c.listed);
    }

    // Sizes and times when asked for them; a link tells those of what it leads to.
    const FolderListing detailed = readFolderListing(dir.path(), {.details = true});
    ASSERT_EQ(detailed.size(), 6);
    EXPECT_EQ(detailed.bytes(0), 1);
    EXPECT_EQ(detailed.bytes(1), 3);
    EXPECT_EQ(detailed.bytes(2), 1);
    EXPECT_EQ(detailed.modifiedMs(1), written.toMSecsSinceEpoch());
    EXPECT_EQ(readFolderListing(dir.path()).bytes(1), 0); // not asked for

    for (const QString& notAFolder :
         {at + QStringLiteral("nowhere"), at + QStringLiteral("a.wav"), QString()}) {
        SCOPED_TRACE(notAFolder.toStdString());
        const FolderListing listing = readFolderListing(notAFolder);
        EXPECT_FALSE(listing.found);
        EXPECT_TRUE(listing.isEmpty());
    }
}

// Links into folders on another disk, most into one folder (there looked up by their last names): each is
// listed as the walk of its whole path finds what it leads to, a link in that folder followed on, a name
// not there left out.
TEST(FolderListing, LinksIntoOneFolderOnAnotherDiskAreListedAsWhatTheyLeadTo) {
    QTemporaryDir dir;
    const QString share = dir.path() + QStringLiteral("/share");
    const testing::ScriptedMountTable table("/dev/ovalis-test1 / ext4 rw 0 0\nnas:/x " +
                                            QFile::encodeName(share) + " nfs4 rw 0 0\n");
    const QString set = share + QStringLiteral("/set");
    const QString links = dir.path() + QStringLiteral("/links");
    ASSERT_TRUE(QDir().mkpath(set + QStringLiteral("/folder")) && QDir().mkpath(links));
    {
        QFile file(set + QStringLiteral("/a.jpg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("a.jpg"), set + QStringLiteral("/linked.jpg")));
    for (const auto& [to, name] : {std::pair{"/a.jpg", "/1.jpg"},
                                   {"/linked.jpg", "/2.jpg"},
                                   {"/folder", "/3"},
                                   {"/gone.jpg", "/4.jpg"},
                                   {"/../set/a.jpg", "/5.jpg"}})
        ASSERT_TRUE(QFile::link(set + QLatin1String(to), links + QLatin1String(name)));

    const FolderListing listing = readFolderListing(links, {.details = true});
    EXPECT_EQ(entries(listing), (QStringList{"1.jpg", "2.jpg", "3/", "5.jpg"}));
    for (const int file : {0, 1, 3})
        EXPECT_EQ(listing.bytes(file), 3) << file;
}

} // namespace
} // namespace ovalis
