// The suite's file boxes, as the user meets them through the dialogs: a path typed into a share whose server
// died and Return close the box with that path at once; a folder on such a share shows it is reading and the
// box stays live; a missing file is said as a file box says it; the filters, the folder shown first and the
// filter chosen are what the window asked for.
#include "platform/dialogs.h"
#include "platform/filebox.h"
#include "support/hangingmount.h"
#include "support/polling.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace ovalis {
namespace {

using namespace std::chrono_literals;
using testing::HangingMount;

// Runs `step` on the box once one is up, from the event loop the dialog runs.
void whenUp(std::function<void(FileBox&)> step) {
    QTimer::singleShot(0, qApp, [step = std::move(step)]() mutable {
        if (auto* box = qobject_cast<FileBox*>(QApplication::activeModalWidget())) return step(*box);
        whenUp(std::move(step));
    });
}

// Types `text` into the box's name key by key, as the user does.
void type(FileBox& box, const QString& text) {
    auto* name = box.findChild<QLineEdit*>(QStringLiteral("name"));
    name->setFocus();
    name->clear();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(name, &press);
    }
}

void pressReturn(FileBox& box) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box.findChild<QLineEdit*>(QStringLiteral("name")), &press);
}

// Serves the event loop until the box has read its folder.
bool listed(FileBox& box) {
    return testing::eventually([&] {
        QCoreApplication::processEvents();
        return !box.reading();
    });
}

QStringList shown(FileBox& box) {
    QStringList names;
    const auto* list = box.findChild<QListWidget*>(QStringLiteral("entries"));
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

struct DeadShare {
    HangingMount share;
    QTemporaryDir home;
    DeadShare() {
        if (!share.unavailable().empty()) return;
        std::filesystem::create_directory(share.source("takes"));
        // Should a box wait for the share, the test fails instead of hanging.
        share.releaseAfter(60s);
        share.freezeLookups();
    }
    QString path(const char* name) const { return QString::fromStdString(share.path(name).string()); }
};

TEST(FileBox, APathTypedIntoADeadShareAndReturnCloseTheBoxAtOnceWithThatPath) {
    DeadShare dead;
    if (!dead.share.unavailable().empty()) GTEST_SKIP() << dead.share.unavailable();
    const struct {
        const char* what;
        FileDialogRequest::Kind kind;
        bool folder;
        const char* typed;
    } cases[] = {
        {"open a file", FileDialogRequest::Kind::Open, false, "takes/old take.wav"},
        {"save a file", FileDialogRequest::Kind::Save, false, "takes/new take.wav"},
        {"choose a folder", FileDialogRequest::Kind::Open, true, "takes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtDialogs dialogs;
        const QString typed = dead.path(c.typed);
        QElapsedTimer clock;
        whenUp([&](FileBox& box) {
            type(box, typed);
            clock.start();
            pressReturn(box);
        });
        QString chosen;
        if (c.folder) {
            chosen = dialogs.browseForFolder(nullptr, QStringLiteral("Select Folder"), dead.home.path());
        } else {
            const FileDialogRequest request{c.kind,           {}, {}, QStringLiteral("Wave Files|*.wav"),
                                            dead.home.path(), 1};
            chosen = dialogs.fileDialog(nullptr, request).path;
        }
        const qint64 took = clock.elapsed();
        std::printf("%s: the box closed %lld ms after Return, the share dead\n", c.what,
                    static_cast<long long>(took));
        // A box that waited for the share would close only as the share is let go, a minute on; the bound is
        // loose for a loaded machine, the figure printed is what the user meets.
        EXPECT_LT(took, 5000);
        EXPECT_EQ(chosen, typed);
    }
}

TEST(FileBox, AFolderOnADeadShareShowsItIsReadingAndTheBoxStaysLive) {
    DeadShare dead;
    if (!dead.share.unavailable().empty()) GTEST_SKIP() << dead.share.unavailable();
    const struct {
        const char* what;
        std::function<void(QtDialogs&, FileBox&)> close;
    } cases[] = {
        {"Cancel",
         [](QtDialogs&, FileBox& box) { box.findChild<QPushButton*>(QStringLiteral("cancel"))->click(); }},
        {"the session ending", [](QtDialogs& dialogs, FileBox&) { dialogs.closeEveryBox(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtDialogs dialogs;
        QStringList seen;
        bool reading = false;
        whenUp([&](FileBox& box) {
            // A while of the event loop: the listing does not come, the box goes on.
            QElapsedTimer served;
            served.start();
            while (served.elapsed() < 400)
                QCoreApplication::processEvents();
            reading = box.reading();
            seen = shown(box);
            c.close(dialogs, box);
        });
        const FileDialogRequest request{
            FileDialogRequest::Kind::Open, {}, {}, QStringLiteral("Wave Files|*.wav"), dead.path("takes"), 1};
        EXPECT_EQ(dialogs.fileDialog(nullptr, request).path, QString());
        EXPECT_TRUE(reading);
        EXPECT_EQ(seen, QStringList{QStringLiteral("Reading…")});
    }
}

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
            QTimer::singleShot(0, qApp, [&] {
                if (auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    said = message->text();
                    sessionEnds ? dialogs.closeEveryBox() : message->accept();
                }
            });
            pressReturn(box);
            stayed = box.isVisible() && box.chosen().isEmpty();
            if (stayed) box.reject();
        });
        const FileDialogRequest request{
            FileDialogRequest::Kind::Open, {}, {}, QStringLiteral("Wave Files|*.wav"), sounds.folder, 1};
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

} // namespace
} // namespace ovalis
