// The suite's file boxes, as the user meets them through the dialogs. A typed path whose disk has not
// answered keeps the box up, saying it waits, and the answer does what Return does on a fast disk; Escape
// and Cancel close a waiting box; a listing that comes for a folder the box has left is dropped. A missing
// file is said as a file box says it; the filters, the folder shown first and the filter chosen are what
// the window asked for; a typed name is completed from the listing; Backspace and Alt+Up go up; the places
// lead to their folders, a dead share's too; New Folder makes its folder on the pool; the proposed file is
// selected, and a name typed replaces the proposed one; the box's size is kept.
#include "controls/events.h"
#include "platform/dialogs.h"
#include "platform/filebox.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "support/hangingmount.h"
#include "support/latin1folder.h"
#include "support/polling.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <type_traits>

namespace ovalis {
namespace {

using namespace std::chrono_literals;
using testing::HangingMount;

// Runs `step` on the innermost box once it is one of kind Box, from the event loop the boxes run; gives up
// after 20 s, so a box that never comes fails the test instead of catching a later test's.
template <class Box = FileBox>
void whenUp(std::type_identity_t<std::function<void(Box&)>> step,
            std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + 20s) {
    QTimer::singleShot(1, qApp, [step = std::move(step), until]() mutable {
        if (auto* box = qobject_cast<Box*>(QApplication::activeModalWidget())) return step(*box);
        if (std::chrono::steady_clock::now() < until) whenUp<Box>(std::move(step), until);
    });
}

// Serves the event loop until `done`, 20 s at most (a sanitizer build on a loaded machine).
bool servedUntil(const std::function<bool()>& done) {
    return testing::within(20s, [&] {
        QCoreApplication::processEvents();
        return done();
    });
}

void serveFor(std::chrono::milliseconds time) {
    QElapsedTimer served;
    served.start();
    while (served.elapsed() < time.count())
        QCoreApplication::processEvents();
}

QLineEdit* nameOf(FileBox& box) {
    return box.findChild<QLineEdit*>(QStringLiteral("name"));
}

// Types `text` into the box's name key by key, as the user does, over what the name holds.
void typeOn(FileBox& box, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(nameOf(box), &press);
    }
}

// Types `text` into the box's emptied name.
void type(FileBox& box, const QString& text) {
    nameOf(box)->setFocus();
    nameOf(box)->clear();
    typeOn(box, text);
}

void pressReturn(FileBox& box) {
    test::key(nameOf(box), Qt::Key_Return);
}

// Serves the event loop until the box has read its folder.
bool listed(FileBox& box) {
    return servedUntil([&] { return !box.reading(); });
}

QTreeView* entriesOf(FileBox& box) {
    return box.findChild<QTreeView*>(QStringLiteral("entries"));
}

QStringList shown(FileBox& box) {
    QStringList names;
    const QAbstractItemModel* rows = entriesOf(box)->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        names << rows->index(row, 0).data().toString();
    return names;
}

// The name of the entry picked out in the list; empty when none is.
QString picked(FileBox& box) {
    const QModelIndex current = entriesOf(box)->currentIndex();
    if (!current.isValid() || !entriesOf(box)->selectionModel()->isRowSelected(current.row())) return {};
    return current.siblingAtColumn(0).data().toString();
}

QString statusOf(FileBox& box) {
    const auto* status = box.findChild<QLabel*>(QStringLiteral("status"));
    return status ? status->text() : QStringLiteral("(no status line)");
}

QString pathOf(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

struct DeadShare {
    HangingMount share;
    QTemporaryDir home;
    DeadShare() {
        if (!share.unavailable().empty()) return;
        std::filesystem::create_directories(share.source("takes/songs"));
        // Should a box wait for the share, the test fails instead of hanging.
        share.releaseAfter(60s);
        share.freezeLookups();
    }
    QString path(const char* name) const { return pathOf(share.path(name)); }
};

// A healthy disk, laid out with names of mixed case.
struct Sounds {
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/sounds");
    Sounds() {
        for (const char* sub : {"sounds/Zebra", "sounds/alpha"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        for (const char* name : {"sounds/b rain.WAV", "sounds/A wind.wav", "sounds/notes.txt"}) {
            QFile file(dir.path() + u'/' + QString::fromLatin1(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
};

const QString kWaves = QStringLiteral("Wave Files|*.wav");

// This test process has a mount namespace of its own (HangingMount takes one where the machine allows),
// apart from the one it was started in: what it mounts no other process sees.
bool ownMountNamespace() {
    std::error_code failed;
    const auto own = std::filesystem::read_symlink("/proc/self/ns/mnt", failed);
    const auto starter =
        std::filesystem::read_symlink("/proc/" + std::to_string(::getppid()) + "/ns/mnt", failed);
    return !failed && own != starter;
}

FileBox::Request openIn(const QString& folder, const QString& name = {}) {
    return {FileBox::Mode::Open, {}, QtDialogs::qtNameFilters(kWaves), 1, folder, name, {}, {}};
}

// On a share that answers each look-up after 0.6 s (a slow link, a disk spinning up), Return on a typed
// path keeps the box up and says it waits for that disk; when the disk answers, the box does what Return
// does on a disk that answers at once.
TEST(FileBox, ReturnOnAPathASlowShareHasNotAnsweredWaitsForItAndThenDoesWhatReturnDoes) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    std::filesystem::create_directories(share.source("songs"));
    QFile(pathOf(share.source("songs/take.wav"))).open(QIODevice::WriteOnly);
    share.releaseAfter(60s);
    share.slowLookups(600ms);
    QTemporaryDir home;
    const QString songs = pathOf(share.path("songs"));
    enum class Then { Enters, Takes, Says };
    const struct {
        const char* what;
        FileBox::Mode mode;
        const char* typed;
        Then then;
        QString result; // the folder entered, the path taken, or what is said
    } cases[] = {
        {"a save box enters a typed folder, never saves as it", FileBox::Mode::Save, "songs/", Then::Enters,
         songs},
        {"a file is taken", FileBox::Mode::Open, "songs/take.wav", Then::Takes, songs + "/take.wav"},
        {"a new file is saved", FileBox::Mode::Save, "songs/new take.wav", Then::Takes,
         songs + "/new take.wav"},
        {"a missing file is said", FileBox::Mode::Open, "songs/gone.wav", Then::Says, "File not found"},
        {"a file typed as a folder is said", FileBox::Mode::Save, "songs/take.wav/", Then::Says,
         "Folder not found"},
        {"a folder box takes the folder", FileBox::Mode::Folder, "songs", Then::Takes, songs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtDialogs dialogs;
        bool upAfterReturn = false;
        QString waitingSaid, entered, said;
        whenUp([&](FileBox& box) {
            ASSERT_TRUE(listed(box));
            type(box, pathOf(share.path(c.typed)));
            pressReturn(box);
            upAfterReturn = box.isVisible() && box.chosen().isEmpty();
            waitingSaid = statusOf(box);
            if (c.then == Then::Says)
                whenUp<QMessageBox>([&](QMessageBox& message) {
                    said = message.text();
                    message.accept();
                });
            if (c.then == Then::Enters) {
                EXPECT_TRUE(servedUntil([&] { return box.folder() == c.result; }));
                entered = box.folder();
            }
            if (c.then == Then::Says) EXPECT_TRUE(servedUntil([&] { return !said.isEmpty(); }));
            if (c.then != Then::Takes) {
                EXPECT_TRUE(box.isVisible());
                box.reject();
            }
        });
        QString taken;
        if (c.mode == FileBox::Mode::Folder) {
            taken = dialogs.browseForFolder(nullptr, QStringLiteral("Select Folder"), home.path());
        } else {
            const auto kind =
                c.mode == FileBox::Mode::Save ? FileDialogRequest::Kind::Save : FileDialogRequest::Kind::Open;
            taken = dialogs.fileDialog(nullptr, {kind, {}, {}, kWaves, home.path(), 1}).path;
        }
        EXPECT_TRUE(upAfterReturn);
        EXPECT_TRUE(waitingSaid.contains(QStringLiteral("Waiting for the disk that holds")))
            << waitingSaid.toStdString();
        EXPECT_TRUE(waitingSaid.contains(songs)) << waitingSaid.toStdString();
        EXPECT_EQ(taken, c.then == Then::Takes ? c.result : QString());
        if (c.then == Then::Enters) EXPECT_EQ(entered, c.result);
        if (c.then == Then::Says) EXPECT_TRUE(said.contains(c.result)) << said.toStdString();
    }
}

// A share that errs on a look (its server busy serving a folder of thousands of links, say): a folder typed
// into a save box is never taken for the name of a new file beside it. The box says the disk could not tell
// and stays; Return once the share answers again enters the folder.
TEST(FileBox, AFolderTypedIntoASaveBoxIsEnteredNeverTakenAsAFileName) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    std::filesystem::create_directories(share.source("takes/links"));
    std::filesystem::create_symlink(share.path("takes/rain.wav"), share.source("takes/links/rain.wav"));
    QFile(pathOf(share.source("takes/rain.wav"))).open(QIODevice::WriteOnly);
    share.releaseAfter(60s);
    QTemporaryDir home;
    const QString links = pathOf(share.path("takes/links"));
    QtDialogs dialogs;
    QString said, entered;
    bool upAfterSaying = false;
    whenUp([&](FileBox& box) {
        ASSERT_TRUE(listed(box));
        share.failLookups();
        type(box, links);
        whenUp<QMessageBox>([&](QMessageBox& message) {
            said = message.text();
            message.accept();
        });
        pressReturn(box);
        ASSERT_TRUE(servedUntil([&] { return !said.isEmpty() || !box.isVisible(); }));
        upAfterSaying = box.isVisible() && box.chosen().isEmpty();
        if (!upAfterSaying) return;
        share.answerLookups();
        pressReturn(box);
        EXPECT_TRUE(servedUntil([&] { return box.folder() == links && !box.reading(); }));
        entered = box.folder();
        box.reject();
    });
    const FileDialogRequest request{FileDialogRequest::Kind::Save, {}, {}, kWaves, home.path(), 1};
    EXPECT_EQ(dialogs.fileDialog(nullptr, request).path, QString());
    EXPECT_TRUE(upAfterSaying);
    EXPECT_TRUE(said.contains(links) && said.contains(QStringLiteral("could not say"))) << said.toStdString();
    EXPECT_EQ(entered, links);
}

// On a share whose server died the box reads its folder and waits for a typed path without end, takes
// nothing it has not seen, and Escape, Cancel or the session's end close it at once.
TEST(FileBox, OnADeadShareTheBoxReadsAndWaitsAndEscapeOrCancelCloseItAtOnce) {
    DeadShare dead;
    if (!dead.share.unavailable().empty()) GTEST_SKIP() << dead.share.unavailable();
    const struct {
        const char* what;
        std::function<void(QtDialogs&, FileBox&)> close;
    } cases[] = {
        {"Escape", [](QtDialogs&, FileBox& box) { test::key(nameOf(box), Qt::Key_Escape); }},
        {"Cancel",
         [](QtDialogs&, FileBox& box) { box.findChild<QPushButton*>(QStringLiteral("cancel"))->click(); }},
        {"the session ending", [](QtDialogs& dialogs, FileBox&) { dialogs.closeEveryBox(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtDialogs dialogs;
        QString readingSaid, waitingSaid;
        bool stillUp = false;
        QElapsedTimer clock;
        whenUp([&](FileBox& box) {
            // A while of the event loop: the listing does not come, the box goes on.
            serveFor(400ms);
            readingSaid = box.reading() ? statusOf(box) : QStringLiteral("(read)");
            type(box, dead.path("takes/songs/"));
            pressReturn(box);
            serveFor(400ms);
            stillUp = box.isVisible() && box.chosen().isEmpty();
            waitingSaid = statusOf(box);
            clock.start();
            c.close(dialogs, box);
        });
        const FileDialogRequest request{FileDialogRequest::Kind::Save, {}, {}, kWaves, dead.path("takes"), 1};
        EXPECT_EQ(dialogs.fileDialog(nullptr, request).path, QString());
        // A box that waited for the share would close only as the share is let go, a minute on.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(readingSaid, QStringLiteral("Reading…"));
        EXPECT_TRUE(stillUp);
        EXPECT_TRUE(waitingSaid.contains(QStringLiteral("Waiting for the disk that holds")))
            << waitingSaid.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Names typed one after another into a box on a dead share, each given up on and written off in turn: they
// wait behind the first question there, and the share holds one thread of the pool, not one a name.
TEST(FileBox, NamesTriedOnADeadShareHoldOneThread) {
    DeadShare dead;
    if (!dead.share.unavailable().empty()) GTEST_SKIP() << dead.share.unavailable();
    const int before = WatchedPool::shared().counts().stuck;
    int stuck = -1;
    QtDialogs dialogs;
    whenUp([&](FileBox& box) {
        for (int i = 0; i < 6; ++i) {
            type(box, dead.path("takes/songs/take") + QString::number(i) + QStringLiteral(".wav"));
            pressReturn(box);
            serveFor(kLookupStuckAfter + 100ms); // past the write-off of a question that took a thread
        }
        stuck = WatchedPool::shared().counts().stuck - before;
        test::key(nameOf(box), Qt::Key_Escape);
    });
    const FileDialogRequest request{FileDialogRequest::Kind::Save, {}, {}, kWaves, dead.path("takes"), 1};
    dialogs.fileDialog(nullptr, request);
    EXPECT_EQ(stuck, 1);
}

// A box that went from a folder on a dead share to one on a healthy disk: the dead folder's listing, which
// comes once the share answers again, is not shown in its place.
TEST(FileBox, ALateListingOfAFolderTheBoxHasLeftIsNotShown) {
    DeadShare dead;
    if (!dead.share.unavailable().empty()) GTEST_SKIP() << dead.share.unavailable();
    Sounds sounds;
    FileBox box(openIn(dead.path("takes")));
    box.show();
    serveFor(100ms);
    ASSERT_TRUE(box.reading());
    box.enterFolder(sounds.folder);
    ASSERT_TRUE(listed(box));
    const QStringList healthy = shown(box);
    ASSERT_EQ(healthy, (QStringList{"alpha", "Zebra", "A wind.wav", "b rain.WAV"}));
    dead.share.answerLookups();
    lookupClient().waitIdle(); // the dead folder's listing is back and handed to the event loop
    serveFor(100ms);
    EXPECT_EQ(box.folder(), sounds.folder);
    EXPECT_EQ(shown(box), healthy);
    EXPECT_FALSE(box.reading());
}

// A typed path the box waits for on a dead share, given up by the user (typed on, Cancel, the box closed):
// the answer that comes once the share answers again acts on nothing, and takes no file.
TEST(FileBox, ALateAnswerForAPathGivenUpIsNotActedOn) {
    DeadShare dead;
    if (!dead.share.unavailable().empty()) GTEST_SKIP() << dead.share.unavailable();
    QFile(pathOf(dead.share.source("takes/songs/take.wav"))).open(QIODevice::WriteOnly);
    Sounds sounds;
    const struct {
        const char* what;
        std::function<void(FileBox&)> giveUp;
        bool stays; // the box is still up
    } cases[] = {
        {"typed on",
         [](FileBox& box) {
             QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("x"));
             QCoreApplication::sendEvent(nameOf(box), &press);
         },
         true},
        {"Cancel", [](FileBox& box) { box.findChild<QPushButton*>(QStringLiteral("cancel"))->click(); },
         false},
        {"closed", [](FileBox& box) { box.close(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dead.share.freezeLookups();
        FileBox box(openIn(sounds.folder));
        box.show();
        ASSERT_TRUE(listed(box));
        type(box, dead.path("takes/songs/take.wav"));
        pressReturn(box);
        ASSERT_TRUE(box.waiting());
        c.giveUp(box);
        EXPECT_FALSE(box.waiting());
        dead.share.answerLookups();
        lookupClient().waitIdle(); // the answer is back and handed to the event loop
        serveFor(100ms);
        EXPECT_EQ(box.chosen().toStdString(), "");
        EXPECT_EQ(box.isVisible(), c.stays);
        if (c.stays)
            EXPECT_EQ(nameOf(box)->text().toStdString(), dead.path("takes/songs/take.wavx").toStdString());
        EXPECT_EQ(box.folder(), sounds.folder);
    }
}

// Answered, the message leaves the box up for another name; the session ending while it is up closes both.
TEST(FileBox, OpeningAFileThatIsNotThereSaysSoAndTheBoxStays) {
    Sounds sounds;
    for (const bool sessionEnds : {false, true}) {
        SCOPED_TRACE(sessionEnds ? "the session ends" : "OK");
        QtDialogs dialogs;
        QString said;
        bool stayed = false;
        whenUp([&](FileBox& box) {
            ASSERT_TRUE(listed(box));
            type(box, QStringLiteral("no such take.wav"));
            whenUp<QMessageBox>([&](QMessageBox& message) {
                said = message.text();
                sessionEnds ? dialogs.closeEveryBox() : message.accept();
            });
            pressReturn(box);
            stayed = box.isVisible() && box.chosen().isEmpty();
            if (stayed) box.reject();
        });
        const FileDialogRequest request{FileDialogRequest::Kind::Open, {}, {}, kWaves, sounds.folder, 1};
        EXPECT_EQ(dialogs.fileDialog(nullptr, request).path, QString());
        EXPECT_TRUE(said.contains(QStringLiteral("no such take.wav"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("File not found"))) << said.toStdString();
        EXPECT_EQ(stayed, !sessionEnds);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The folder asked for is shown however its name is cased, with its folders and the files of the filter in
// force, sorted without regard to case; another filter shows its files; a folder typed is entered, a file
// typed in another case is the one on the disk; the title is the window's and the filter chosen comes back.
TEST(FileBox, ShowsTheRememberedFolderThroughTheFiltersAndHandsBackTheChoice) {
    Sounds sounds;
    QtDialogs dialogs;
    QString title, folderShown, folderEntered, typesShown;
    QStringList first, second, inFolder;
    whenUp([&](FileBox& box) {
        ASSERT_TRUE(listed(box));
        title = box.windowTitle();
        folderShown = box.folder();
        first = shown(box);
        auto* types = box.findChild<QComboBox*>(QStringLiteral("types"));
        typesShown = types->isVisible() ? types->currentText() : QString();
        types->setCurrentIndex(1);
        second = shown(box);
        type(box, QStringLiteral("ZEBRA"));
        pressReturn(box);
        ASSERT_TRUE(listed(box));
        folderEntered = box.folder();
        inFolder = shown(box);
        type(box, QStringLiteral("../B RAIN.wav"));
        pressReturn(box);
    });
    const FileDialogRequest request{FileDialogRequest::Kind::Open,
                                    QStringLiteral("Sound.wav"),
                                    QStringLiteral("Choose a Sound"),
                                    QStringLiteral("Wave Files|*.wav|All Files|*.*"),
                                    sounds.dir.path() + QStringLiteral("/SOUNDS"),
                                    1};
    const FileDialogResult result = dialogs.fileDialog(nullptr, request);
    EXPECT_EQ(title, QStringLiteral("Choose a Sound"));
    EXPECT_EQ(folderShown, sounds.folder);
    EXPECT_EQ(typesShown, QStringLiteral("Wave Files"));
    EXPECT_EQ(first, (QStringList{"alpha", "Zebra", "A wind.wav", "b rain.WAV"}));
    EXPECT_EQ(second, (QStringList{"alpha", "Zebra", "A wind.wav", "b rain.WAV", "notes.txt"}));
    EXPECT_EQ(folderEntered, sounds.folder + QStringLiteral("/Zebra"));
    EXPECT_TRUE(inFolder.isEmpty());
    EXPECT_EQ(result.path, sounds.folder + QStringLiteral("/b rain.WAV"));
    EXPECT_EQ(result.filterIndex, 2);
}

// A folder named in Latin-1 behind a link with a plain name: the link typed is entered and lists the folder's
// files, named as the user typed it, and a file in it is chosen by that name.
TEST(FileBox, AFolderBehindALinkToALatin1NamedFolderIsEnteredAndItsFilesChosen) {
    QTemporaryDir home;
    ASSERT_TRUE(testing::linkToLatin1Folder(home.path(), QStringLiteral("Music"), {"rain.wav"}));
    QString entered;
    QStringList inFolder;
    whenUp([&](FileBox& box) {
        ASSERT_TRUE(listed(box));
        type(box, QStringLiteral("music"));
        pressReturn(box);
        ASSERT_TRUE(listed(box));
        entered = box.folder();
        inFolder = shown(box);
        if (inFolder.isEmpty()) return box.reject(); // a name typed into it would be said missing
        type(box, QStringLiteral("rain.wav"));
        pressReturn(box);
    });
    QtDialogs dialogs;
    const FileDialogResult result =
        dialogs.fileDialog(nullptr, {FileDialogRequest::Kind::Open, {}, {}, kWaves, home.path(), 1});
    EXPECT_EQ(entered, home.path() + QStringLiteral("/Music"));
    EXPECT_EQ(inFolder, QStringList{"rain.wav"});
    EXPECT_EQ(result.path, home.path() + QStringLiteral("/Music/rain.wav"));
}

// Answers each message a box says while it lives ("File not found" where a name should have been taken), so
// that the test fails rather than waits; only while it lives, as a later test's message is that test's.
struct MessagesAnswered {
    QTimer timer;
    MessagesAnswered() {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                message->accept();
        });
        timer.start(10);
    }
};

// Return in the box, where the name should be taken: a box that took nothing is closed.
void returnToTake(FileBox& box) {
    pressReturn(box);
    if (box.isVisible() && box.chosen().isEmpty()) box.reject();
}

// A folder and a file whose own names are Latin-1 bytes (`M\xe9sik`, `t\xf4ne3.wav`, as older sticks and
// shares name them) read as the stored files read such bytes, are entered and listed, and the path an open
// box or a folder box hands back names them by their bytes, whether picked in the list or typed as shown.
TEST(FileBox, AFolderAndAFileNamedInLatin1AreEnteredShownReadablyAndHandedBackByTheirBytes) {
    QTemporaryDir home;
    const QByteArray folder = QFile::encodeName(home.path()) + "/M\xe9sik";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    for (const char* name : {"a.wav", "b.wav", "c.wav", "t\xf4ne3.wav"}) {
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    QStringList atHome, inFolder;
    QString folderShown;
    whenUp([&](FileBox& box) {
        const MessagesAnswered answered;
        ASSERT_TRUE(listed(box));
        atHome = shown(box);
        // Entered by a double click on the folder as listed.
        QTreeView* entries = entriesOf(box);
        emit entries->doubleClicked(entries->model()->index(0, 0));
        ASSERT_TRUE(listed(box));
        inFolder = shown(box);
        folderShown = box.findChild<QLineEdit*>(QStringLiteral("folder"))->text();
        // Picked in the list: the name shows as the list does, and Return takes that entry.
        entries->setFocus();
        entries->setCurrentIndex(entries->model()->index(3, 0));
        nameOf(box)->setFocus();
        returnToTake(box);
    });
    QtDialogs dialogs;
    const FileDialogResult picked =
        dialogs.fileDialog(nullptr, {FileDialogRequest::Kind::Open, {}, {}, kWaves, home.path(), 1});
    EXPECT_EQ(atHome, QStringList{QStringLiteral("M\u00e9sik")});
    EXPECT_EQ(inFolder, (QStringList{"a.wav", "b.wav", "c.wav", QStringLiteral("t\u00f4ne3.wav")}));
    EXPECT_EQ(folderShown, home.path() + QStringLiteral("/M\u00e9sik"));
    EXPECT_EQ(fileNameBytes(picked.path), folder + "/t\xf4ne3.wav");

    // Typed as it shows, in an open box and in a folder box.
    whenUp([&](FileBox& box) {
        const MessagesAnswered answered;
        ASSERT_TRUE(listed(box));
        type(box, QStringLiteral("M\u00e9sik/"));
        pressReturn(box);
        ASSERT_TRUE(listed(box));
        type(box, QStringLiteral("t\u00f4ne3.wav"));
        returnToTake(box);
    });
    const FileDialogResult typed =
        dialogs.fileDialog(nullptr, {FileDialogRequest::Kind::Open, {}, {}, kWaves, home.path(), 1});
    EXPECT_EQ(fileNameBytes(typed.path), folder + "/t\xf4ne3.wav");
    whenUp([&](FileBox& box) {
        const MessagesAnswered answered;
        ASSERT_TRUE(listed(box));
        type(box, QStringLiteral("m\u00c9sik"));
        returnToTake(box);
    });
    const QString chosenFolder = dialogs.browseForFolder(nullptr, QStringLiteral("Folder"), home.path());
    EXPECT_EQ(fileNameBytes(chosenFolder), folder);
    // By its bytes: the temporary folder's own removal cannot name it.
    std::filesystem::remove_all(folder.toStdString());
}

// A typed name is completed from the folder's listing, without regard to case, with the folders and the
// files the filter shows.
TEST(FileBox, CompletesATypedNameFromTheListing) {
    Sounds sounds;
    FileBox box(openIn(sounds.folder));
    box.show();
    ASSERT_TRUE(listed(box));
    const auto completions = [&](const char* typed) {
        type(box, QString::fromLatin1(typed));
        QStringList offered;
        QCompleter* completer = nameOf(box)->completer();
        for (int row = 0; completer && row < completer->completionCount(); ++row) {
            completer->setCurrentRow(row);
            offered << completer->currentCompletion();
        }
        return offered;
    };
    EXPECT_EQ(completions("a"), (QStringList{"alpha", "A wind.wav"}));
    EXPECT_EQ(completions("ZE"), QStringList{"Zebra"});
    EXPECT_EQ(completions("no"), QStringList()); // notes.txt is not a wave file
}

// Backspace in the list and Alt+Up anywhere go to the folder above; Backspace in the name is the name's.
TEST(FileBox, BackspaceInTheListAndAltUpGoToTheFolderAbove) {
    Sounds sounds;
    const struct {
        const char* what;
        std::function<void(FileBox&)> key;
        bool up;
    } cases[] = {
        {"Backspace in the list", [](FileBox& box) { test::key(entriesOf(box), Qt::Key_Backspace); }, true},
        {"Alt+Up in the name", [](FileBox& box) { test::key(nameOf(box), Qt::Key_Up, Qt::AltModifier); },
         true},
        {"Alt+Up in the list", [](FileBox& box) { test::key(entriesOf(box), Qt::Key_Up, Qt::AltModifier); },
         true},
        {"Backspace in the name", [](FileBox& box) { test::key(nameOf(box), Qt::Key_Backspace); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtDialogs dialogs;
        QString folder, name;
        whenUp([&](FileBox& box) {
            ASSERT_TRUE(listed(box));
            type(box, QStringLiteral("take"));
            c.key(box);
            ASSERT_TRUE(listed(box));
            folder = box.folder();
            name = nameOf(box)->text();
            box.reject();
        });
        dialogs.fileDialog(nullptr,
                           {FileDialogRequest::Kind::Save, {}, {}, kWaves, sounds.folder + "/Zebra", 1});
        EXPECT_EQ(folder, c.up ? sounds.folder : sounds.folder + "/Zebra");
        EXPECT_EQ(name, c.up ? QStringLiteral("take") : QStringLiteral("tak"));
    }
}

// The file the window proposes is picked out as the box opens in its folder, found without regard to
// case, whether it is named bare or by its path; its name in the box is then the disk's.
TEST(FileBox, PicksOutTheProposedFileAsItOpens) {
    Sounds sounds;
    const struct {
        const char* what;
        QString folder, name, picked;
    } cases[] = {
        {"a bare name", sounds.folder, "B RAIN.wav", "b rain.WAV"},
        {"a path", {}, sounds.folder + "/a wind.WAV", "A wind.wav"},
        {"a name not there", sounds.folder, "new take.wav", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileBox box(openIn(c.folder, c.name));
        box.show();
        ASSERT_TRUE(listed(box));
        EXPECT_EQ(box.folder(), sounds.folder);
        EXPECT_EQ(picked(box), c.picked);
        EXPECT_EQ(nameOf(box)->text(), c.picked.isEmpty() ? c.name : c.picked);
    }
}

// The proposed name stands selected, so a name typed replaces it: typed once the folder is listed (which
// picks the proposed file out, and names it as the disk does), or while the folder is still being read, which
// the listing coming after leaves as typed. Return saves under the name typed.
TEST(FileBox, ANameTypedReplacesTheProposedOne) {
    Sounds sounds;
    DeadShare slow;
    for (const bool whileRead : {false, true}) {
        SCOPED_TRACE(whileRead ? "typed while the folder is read" : "typed once it is listed");
        if (whileRead && !slow.share.unavailable().empty()) GTEST_SKIP() << slow.share.unavailable();
        const QString folder = whileRead ? slow.path("takes") : sounds.folder;
        QFile(whileRead ? pathOf(slow.share.source("takes/first.wav")) : folder + "/first.wav")
            .open(QIODevice::WriteOnly);
        FileBox box(
            {FileBox::Mode::Save, {}, QtDialogs::qtNameFilters(kWaves), 1, folder, "FIRST.wav", {}, {}});
        box.show();
        if (!whileRead) ASSERT_TRUE(listed(box));
        EXPECT_EQ(nameOf(box)->selectedText(), nameOf(box)->text());
        typeOn(box, QStringLiteral("second"));
        if (whileRead) {
            EXPECT_TRUE(box.reading());
            slow.share.answerLookups();
            ASSERT_TRUE(listed(box));
        }
        EXPECT_EQ(nameOf(box)->text(), "second");
        pressReturn(box);
        ASSERT_TRUE(servedUntil([&] { return !box.isVisible(); }));
        EXPECT_EQ(box.chosen(), folder + "/second");
    }
}

// New Folder in a save box makes the folder on the pool: a disk that answers late keeps the box up and says
// so, and the folder made is listed and picked out; a name that cannot be a folder, or one already there,
// is said and makes nothing.
TEST(FileBox, NewFolderMakesItOnThePoolAndPicksItOut) {
    Sounds sounds;
    HangingMount share;
    const bool shareThere = share.unavailable().empty();
    if (shareThere) {
        share.releaseAfter(60s);
        share.holdWrites(600ms); // every write, a folder made among them, waits 0.6 s
    }
    const struct {
        const char* what;
        QString folder;
        const char* name;
        QString said; // empty: made
    } cases[] = {
        {"a disk that answers", sounds.folder, "Mixes", {}},
        {"a share whose writes take 0.6 s", pathOf(share.path("")), "Mixes", {}},
        {"a name already there", sounds.folder, "alpha", "could not be made"},
        {"a name with a separator", sounds.folder, "a/b", "cannot be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder == pathOf(share.path("")) && !shareThere) continue;
        QtDialogs dialogs;
        QString said, waitingSaid, pickedOut;
        whenUp([&](FileBox& box) {
            ASSERT_TRUE(listed(box));
            whenUp<QInputDialog>([&](QInputDialog& ask) {
                EXPECT_EQ(ask.textValue(), QStringLiteral("New Folder"));
                ask.setTextValue(QString::fromLatin1(c.name));
                ask.accept();
            });
            if (!c.said.isEmpty())
                whenUp<QMessageBox>([&](QMessageBox& message) {
                    said = message.text();
                    message.accept();
                });
            box.findChild<QToolButton*>(QStringLiteral("newFolder"))->click();
            waitingSaid = box.waiting() ? statusOf(box) : QString();
            if (c.said.isEmpty()) {
                EXPECT_TRUE(servedUntil([&] { return !box.waiting() && !box.reading(); }));
                pickedOut = picked(box);
            }
            box.reject();
        });
        dialogs.fileDialog(nullptr, {FileDialogRequest::Kind::Save, {}, {}, kWaves, c.folder, 1});
        if (c.said.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.folder + "/Mixes").isDir());
            EXPECT_EQ(pickedOut, QStringLiteral("Mixes"));
        } else {
            EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        }
        if (shareThere && c.folder == pathOf(share.path("")))
            EXPECT_TRUE(waitingSaid.contains(QStringLiteral("Waiting for the disk")))
                << waitingSaid.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(sounds.folder + "/a"));
}

// The places lead to home, the program folder, the file system and the disks mounted under /mnt, where a
// share whose server died is listed without being asked anything, and shows it is reading once the user
// goes there. The box's size, as the user leaves it, is the next box's.
TEST(FileBox, ThePlacesLeadToTheirFoldersAndTheSizeIsKept) {
    Sounds sounds;
    QTemporaryDir config;
    IniSettingsStore settings(config.path());
    // A dead share under /mnt, seen by this test alone (its own mount namespace), where the machine lets
    // the test mount one.
    DeadShare dead;
    const bool underMnt =
        dead.share.unavailable().empty() && ownMountNamespace() &&
        ::mount("tmpfs", "/mnt", "tmpfs", 0, nullptr) == 0 && QDir().mkpath(QStringLiteral("/mnt/nas")) &&
        ::mount(dead.path("").toLocal8Bit().constData(), "/mnt/nas", nullptr, MS_BIND, nullptr) == 0;
    if (!underMnt) std::printf("no dead share under /mnt here: the places are tried without one\n");

    QtDialogs dialogs;
    dialogs.serveProgram(sounds.folder, settings, QStringLiteral("Test"));
    QStringList places;
    QString programFolder, nas;
    QString nasSaid;
    whenUp([&](FileBox& box) {
        auto* list = box.findChild<QListWidget*>(QStringLiteral("places"));
        for (int i = 0; i < list->count(); ++i)
            places << list->item(i)->text();
        const auto go = [&](const QString& place) {
            const QList<QListWidgetItem*> found = list->findItems(place, Qt::MatchExactly);
            if (!found.isEmpty()) list->setCurrentItem(found.front());
        };
        go(QStringLiteral("Program folder"));
        EXPECT_TRUE(listed(box));
        programFolder = box.folder();
        if (underMnt) {
            go(QStringLiteral("nas"));
            serveFor(300ms);
            nas = box.folder();
            nasSaid = statusOf(box);
        }
        box.resize(701, 477);
        box.reject();
    });
    dialogs.fileDialog(nullptr, {FileDialogRequest::Kind::Open, {}, {}, kWaves, sounds.dir.path(), 1});
    QSize second;
    whenUp([&](FileBox& box) {
        second = box.size();
        box.reject();
    });
    dialogs.browseForFolder(nullptr, QStringLiteral("Select Folder"), sounds.dir.path());
    if (underMnt) {
        ::umount2("/mnt/nas", MNT_DETACH);
        ::umount2("/mnt", MNT_DETACH);
    }

    for (const char* place : {"Home", "Program folder", "File system"})
        EXPECT_TRUE(places.contains(QLatin1String(place))) << place;
    EXPECT_EQ(programFolder, sounds.folder);
    if (underMnt) {
        EXPECT_TRUE(places.contains(QStringLiteral("nas")));
        EXPECT_EQ(nas, QStringLiteral("/mnt/nas"));
        EXPECT_EQ(nasSaid, QStringLiteral("Reading…"));
    }
    EXPECT_EQ(second, QSize(701, 477));
}

} // namespace
} // namespace ovalis
