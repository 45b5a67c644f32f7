#include "controls/filelists.h"

#include "events.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// A slideshow folder with two sets of pictures and a stray file.
struct Pictures {
    Pictures() {
        QDir root(dir.path());
        root.mkpath("slideshow/default");
        root.mkpath("slideshow/Autumn");
        for (const char* name : {"b.JPG", "a.jpg", "c.bmp", "notes.txt", "10.jpg", "9.jpg"}) {
            QFile file(root.filePath(QString("slideshow/default/") + name));
            file.open(QIODevice::WriteOnly);
        }
    }
    QString path(const QString& relative) const { return QDir(dir.path()).filePath(relative); }
    QTemporaryDir dir;
};

} // namespace

TEST(FileListBox, ListsTheMatchingFilesByNameWithoutRegardToCase) {
    Pictures pictures;
    FileListBox files;
    files.setPattern("*.jpg;*.bmp");
    files.setPath(QString(pictures.path("slideshow/default")).replace('/', '\\'));
    QStringList names;
    for (int i = 0; i < files.ListCount(); ++i)
        names << files.List(i);
    EXPECT_EQ(names, (QStringList{"10.jpg", "9.jpg", "a.jpg", "b.JPG", "c.bmp"}));
    int clicks = 0;
    files.onClick = [&] { ++clicks; };
    files.setListIndex(3);
    EXPECT_EQ(files.FileName(), "b.JPG");
    EXPECT_EQ(clicks, 1);
}

TEST(FileListBox, RefusesAFolderThatIsNotThere) {
    Pictures pictures;
    FileListBox files;
    files.setPath(pictures.path("slideshow/default"));
    try {
        files.setPath(pictures.path("slideshow/missing"));
        ADD_FAILURE();
    } catch (const ControlError& e) {
        EXPECT_EQ(e.number(), 76);
        EXPECT_STREQ(e.what(), "Path not found");
    }
    EXPECT_EQ(files.Path(), pictures.path("slideshow/default"));
    EXPECT_EQ(files.ListCount(), 6);
}

TEST(DirListBox, ChangeOnEveryNewPathAndTheFoldersAroundIt) {
    Pictures pictures;
    DirListBox folders;
    int changes = 0;
    bool inside = false, wasInside = false;
    folders.onChange = [&] {
        ++changes;
        wasInside = inside;
    };
    inside = true;
    folders.setPath(pictures.path("slideshow") + "/");
    folders.setPath(pictures.path("slideshow"));
    inside = false;
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(wasInside);

    EXPECT_EQ(folders.ListCount(), 2);
    EXPECT_EQ(folders.List(0), pictures.path("slideshow/Autumn"));
    EXPECT_EQ(folders.List(1), pictures.path("slideshow/default"));
    EXPECT_EQ(folders.List(-1), pictures.path("slideshow"));
    EXPECT_EQ(folders.List(-2), pictures.dir.path());
    EXPECT_EQ(folders.ListIndex(), -1);
    EXPECT_THROW(folders.setPath(pictures.path("nowhere")), ControlError);
    EXPECT_EQ(folders.Path(), pictures.path("slideshow"));
}

TEST(DriveListBox, StartsAtTheRootAndReportsEachNewPlace) {
    Pictures pictures;
    DriveListBox drives;
    EXPECT_EQ(drives.Drive(), QDir::rootPath());
    EXPECT_EQ(drives.List(1), QDir::homePath());
    int changes = 0;
    drives.onChange = [&] { ++changes; };
    drives.setDrive(QDir::homePath());
    drives.setDrive(QDir::homePath());
    drives.setDrive(pictures.dir.path()); // not a place of its own yet: added
    EXPECT_EQ(drives.Drive(), pictures.dir.path());
    EXPECT_EQ(changes, 2);
    EXPECT_THROW(drives.setDrive(pictures.path("nowhere")), ControlError);
}
