// The slideshow, its configuration dialog and the hidden folder chooser on generated picture sets. The
// slideshow's timer is ticked by calling its handler; each picture is one solid colour, so what the slideshow
// shows can be told from a pixel.
#include "app/mainwindow_fixture.h"
#include "app/statefiles.h"
#include "media/Form1.h"
#include "media/Formfolderselect.h"
#include "media/folderselect.h"
#include "media/frmremote2.h"
#include "media/picturereads.h"
#include "media/visualpointer.h"
#include "platform/disk/answerpatience.h"
#include "platform/disk/watchedpool.h"
#include "support/descriptors.h"
#include "support/hangingmount.h"
#include "support/polling.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <numeric>

using namespace ovalis;

namespace {

QRgb colourOf(int picture) {
    return qRgb(40 * picture, 255 - 40 * picture, 100);
}

// `count` pictures <name>0.jpg ... in `folder`; the colour of picture i is colourOf(first + i). JPEG blurs a
// solid colour by a step at most, which pictureShown allows for.
void writePictures(const QString& folder, int count, const QString& name = {}, int first = 0,
                   const char* format = "JPG", const char* suffix = ".jpg") {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(colourOf(first + i));
        EXPECT_TRUE(
            image.save(folder + u'/' + name + QString::number(i) + QString::fromLatin1(suffix), format));
    }
}

// The number of the picture `image` is (its colour), or -1.
int pictureNumber(const QImage& image) {
    if (image.isNull()) return -1;
    const QRgb p = image.pixel(image.width() / 2, image.height() / 2);
    for (int i = 0; i < 6; ++i) {
        const QRgb c = colourOf(i);
        if (std::abs(qRed(p) - qRed(c)) < 6 && std::abs(qGreen(p) - qGreen(c)) < 6) return i;
    }
    return -1;
}

// Pictures read through PictureReads from a local folder that holds pictures 0 and 1 and, as linked0.jpg
// ..., links to pictures 3, 4 and 5 (hang0.jpg ...) on a share whose every read of a picture hangs.
struct PictureReadsOnAHungShare : ::testing::Test {
    PictureReadsOnAHungShare() {
        if (!share.unavailable().empty()) return;
        writePictures(dir.path(), 2);
        writePictures(QString::fromStdString(share.source("").string()), 3, QStringLiteral("hang"), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(
                QFile::link(QString::fromStdString(share.path("hang" + std::to_string(i) + ".jpg").string()),
                            dir.filePath(QStringLiteral("linked%1.jpg").arg(i))));
        share.releaseAfter(std::chrono::seconds(30)); // reads that waited for the share wait for this
        setAnswerPatience(kAnswerPatience);
        base = lookupClient().running();
    }
    ~PictureReadsOnAHungShare() override { setAnswerPatience(kAnswerPatience); }

    void read(const QString& name) {
        reads.read(dir.filePath(name),
                   [this](const QImage& picture) { shown.push_back(pictureNumber(picture)); });
    }
    // The reads out on the pool, once those started have settled: each has opened its file and hangs.
    int readsOut() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return lookupClient().running() - base;
    }
    // Waits until the share's reads are back and their answers handled.
    void release() {
        share.release();
        EXPECT_TRUE(ovalis::testing::eventually([&] {
            QCoreApplication::processEvents();
            return lookupClient().running() == base && WatchedPool::shared().counts().queued == 0;
        }));
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    ovalis::testing::HangingMount share{0};
    int base = 0;
    PictureReads reads;
    std::vector<int> shown;
};

// A local picture asked for while one beside it, a link into the share, waits there is read at once, and the
// linked one, come late, is not shown over it.
TEST_F(PictureReadsOnAHungShare, ALocalPictureBesideALinkedOneIsShownAndTheLinkedOneNotAfterIt) {
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    read(QStringLiteral("linked0.jpg"));
    EXPECT_TRUE(shown.empty());
    read(QStringLiteral("1.jpg"));
    EXPECT_TRUE(ovalis::testing::within(std::chrono::seconds(5), [&] {
        QCoreApplication::processEvents();
        return !shown.empty();
    })) << "the local picture waited for the linked one";
    release();
    EXPECT_EQ(shown, std::vector<int>{1}) << "the picture left behind was shown over the newer one";
}

// A picture asked for again and again while its read hangs has that one read out; pictures of the share asked
// for one after another hold at most kOutPerDisk threads there and nothing queued on the pool, and once the
// share answers only the newest is shown.
TEST_F(PictureReadsOnAHungShare, AHungPictureIsReadOnceAndTheShareHoldsABoundOfReads) {
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    for (int again = 0; again < 3; ++again)
        read(QStringLiteral("linked0.jpg"));
    EXPECT_EQ(readsOut(), 1) << "a second read of the same picture";
    EXPECT_EQ(WatchedPool::shared().counts().queued, 0);
    read(QStringLiteral("linked1.jpg"));
    read(QStringLiteral("linked2.jpg"));
    EXPECT_EQ(readsOut(), PictureReads::kOutPerDisk);
    EXPECT_EQ(WatchedPool::shared().counts().queued, 0)
        << "a picture waits on the pool's queue for the share";
    EXPECT_TRUE(shown.empty());
    release();
    EXPECT_EQ(shown, std::vector<int>{5});
}

// One picture of the share whose read hangs (a bad file on a share that answers) leaves the share a second
// place: the slideshow's next picture there is read beside it. With two reads hung there, the next waits for
// one of them, and comes once the share answers.
TEST_F(PictureReadsOnAHungShare, OneHungReadLeavesTheShareAPlaceForTheNextPicture) {
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    writePictures(QString::fromStdString(share.source("").string()), 1, QStringLiteral("fine"), 2);
    ASSERT_TRUE(QFile::link(QString::fromStdString(share.path("fine0.jpg").string()),
                            dir.filePath(QStringLiteral("linkedfine.jpg"))));
    const auto shownWithin = [&](std::chrono::milliseconds patience) {
        return ovalis::testing::within(patience, [&] {
            QCoreApplication::processEvents();
            return !shown.empty();
        });
    };
    read(QStringLiteral("linked0.jpg"));
    ASSERT_EQ(readsOut(), 1);
    read(QStringLiteral("linkedfine.jpg"));
    EXPECT_TRUE(shownWithin(std::chrono::seconds(5))) << "the next picture waited for the hung one";
    EXPECT_EQ(shown, std::vector<int>{2});

    shown.clear();
    read(QStringLiteral("linked1.jpg"));
    ASSERT_EQ(readsOut(), 2);
    read(QStringLiteral("linkedfine.jpg"));
    EXPECT_FALSE(shownWithin(std::chrono::milliseconds(500))) << "a third read out on the share";
    release();
    EXPECT_EQ(shown, std::vector<int>{2});
}

// Pictures read, pictures dropped unread while the share hung, and pictures whose reads hung until it
// answered: none leaves a descriptor open once all are back.
TEST_F(PictureReadsOnAHungShare, ReadsDoneOrDroppedLeaveNoDescriptorOpen) {
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    read(QStringLiteral("0.jpg")); // what a first decode loads, loaded before the count
    const int before = ovalis::testing::openDescriptors();
    for (int round = 0; round < 5; ++round)
        for (const QString& name : {QStringLiteral("linked0.jpg"), QStringLiteral("linked1.jpg"),
                                    QStringLiteral("linked2.jpg"), QStringLiteral("1.jpg")})
            read(name);
    release();
    EXPECT_EQ(ovalis::testing::openDescriptors(), before);
}

struct Slideshow : ::testing::Test, test::MainWindowFixture {
    // The pictures are on a healthy disk: a loaded machine never makes one late.
    Slideshow() { setAnswerPatience(std::chrono::seconds(30)); }
    ~Slideshow() override { setAnswerPatience(kAnswerPatience); }

    // `count` pictures 0.jpg ... in visual/slideshow/<set>; the colour of picture i is colourOf(i).
    QString writeSet(const QString& set, int count, const char* format = "JPG", const char* suffix = ".jpg") {
        const QString folder = t.folder() + QStringLiteral("/visual/slideshow/") + set;
        writePictures(folder, count, {}, 0, format, suffix);
        return folder;
    }
    Form1& slideshow() { return f().Form1(); }
    frmremote2& remote() { return f().frmremote2(); }
    // The picture the slideshow shows: its number, or -1.
    int pictureShown() {
        const QImage image = slideshow().Image1.Picture().toImage();
        if (image.isNull()) return -1;
        const QRgb p = image.pixel(image.width() / 2, image.height() / 2);
        for (int i = 0; i < 6; ++i) {
            const QRgb c = colourOf(i);
            if (std::abs(qRed(p) - qRed(c)) < 6 && std::abs(qGreen(p) - qGreen(c)) < 6) return i;
        }
        return -1;
    }
};

TEST(SlideshowMinutes, TheNumberATextStartsWith) {
    const std::pair<const char*, double> cases[] = {{"20", 20},   {"5 min", 5}, {"1.5", 1.5}, {"-2", -2},
                                                    {" 7", 7},    {"abc", 0},   {"", 0},      {".5", 0.5},
                                                    {"3e1x", 30}, {"+4", 4},    {"e5", 0}};
    for (const auto& [text, number] : cases)
        EXPECT_DOUBLE_EQ(Form1::leadingNumber(QString::fromLatin1(text)), number) << text;
}

TEST_F(Slideshow, TheTimerChangesAfterTheMinutesInTheRemote) {
    writeSet(QStringLiteral("default"), 5);
    main();
    struct Case {
        const char* text;
        int ticks;
        std::vector<int> changes; // the ticks on which the picture changed
    };
    const auto everyTick = [](int ticks) {
        std::vector<int> all(std::size_t(ticks), 0);
        std::iota(all.begin(), all.end(), 1);
        return all;
    };
    // No number changes the picture every second past the first minute too.
    const Case cases[] = {
        {"20", 2400, {1200, 2400}}, {"0", 121, everyTick(121)}, {"", 61, everyTick(61)}, {"abc", 2, {1, 2}},
        {"61", 3700, {}},           {"1.5", 3700, {}},          {"-2", 3700, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh slideshow for each text: the counters start with the load.
        t.program().registry().unload(QStringLiteral("Form1"));
        remote().Text1.setText(QString::fromLatin1(c.text));
        Form1& s = slideshow();
        std::vector<int> changes;
        for (int tick = 1; tick <= c.ticks; ++tick) {
            const int before = s.SlidePictureIndex;
            s.Timer20_Timer();
            if (s.SlidePictureIndex != before) changes.push_back(tick);
        }
        EXPECT_EQ(changes, c.changes)
            << changes.size() << " changes, the last on tick " << (changes.empty() ? 0 : changes.back());
    }
}

TEST(SlideshowOrder, SequentialFromAFreshLoad) {
    struct Case {
        int pictures;
        std::vector<int> shown; // after the load, then after each change
    };
    const Case cases[] = {{5, {1, 2, 3, 4, 0, 1}}, {1, {0, 0, 0}}, {0, {-1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictures);
        test::MainWindowFixture run;
        QDir(run.t.folder() + QStringLiteral("/visual/slideshow/default")).removeRecursively();
        QDir().mkpath(run.t.folder() + QStringLiteral("/visual/slideshow/default"));
        for (int i = 0; i < c.pictures; ++i) {
            QImage image(32, 24, QImage::Format_RGB32);
            image.fill(colourOf(i));
            image.save(run.t.folder() + QStringLiteral("/visual/slideshow/default/%1.bmp").arg(i), "BMP");
        }
        run.main();
        Form1& s = run.f().Form1();
        std::vector<int> shown;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            if (i > 0) s.dochange();
            shown.push_back(run.f().frmremote2().File3.ListIndex());
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(run.t.dialogs().calls().empty()) << "no message, even with no pictures";
    }
}

TEST_F(Slideshow, RandomOrderThenSequentialGoesOnFromItsOwnPlace) {
    writeSet(QStringLiteral("default"), 5);
    main();
    Form1& s = slideshow();
    ASSERT_EQ(s.SlidePictureIndex, 1);
    remote().Check1.setValue(true);
    t.random().script({0.5f, 0.99f, 0.0f});
    for (int expected : {2, 4, 0}) {
        s.dochange();
        EXPECT_EQ(remote().File3.ListIndex(), expected);
        EXPECT_EQ(pictureShown(), expected);
    }
    EXPECT_EQ(s.SlidePictureIndex, 1) << "the random order keeps the sequential place";
    remote().Check1.setValue(false);
    s.dochange();
    EXPECT_EQ(remote().File3.ListIndex(), 2);
    EXPECT_EQ(pictureShown(), 2);
}

// A set that is a link into a share whose server has stopped answering reads: the slideshow's timer, in
// either order, leaves the window's thread answering while the picture waits, the picture on screen stays,
// and once the share answers the newest picture asked for is shown (the list following it).
TEST_F(Slideshow, APictureOnAHungShareLeavesTheWindowsAnswering) {
    writeSet(QStringLiteral("default"), 2);
    main();
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "at random" : "in order");
        ovalis::testing::HangingMount share(0); // every read of a picture there hangs
        if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
        // Pictures 3, 4 and 5, as hang0.jpg ...
        writePictures(QString::fromStdString(share.source("pictures").string()), 3, QStringLiteral("hang"),
                      3);
        const QString set = t.folder() + QStringLiteral("/visual/slideshow/Shared");
        QFile::remove(set);
        ASSERT_TRUE(QFile::link(QString::fromStdString(share.path("pictures").string()), set));
        t.program().registry().unload(QStringLiteral("Form1"));
        remote().Check1.setValue(false);
        remote().Dir1.setPath(QStringLiteral("%1/visual/slideshow/default").arg(t.folder()));
        Form1& s = slideshow();
        ASSERT_EQ(pictureShown(), 1);
        remote().Check1.setValue(random);
        remote().Dir1.setPath(set);
        ASSERT_EQ(remote().File3.ListCount(), 3);

        // A slideshow that waited for the share would wait for its release.
        share.releaseAfter(std::chrono::seconds(30));
        setAnswerPatience(kAnswerPatience);
        t.random().script({0.1f, 0.5f, 0.9f});
        QElapsedTimer answering;
        answering.start();
        for (int change = 0; change < 3; ++change)
            s.dochange();
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        QCoreApplication::processEvents();
        EXPECT_TRUE(ticked);
        EXPECT_LT(answering.elapsed(), 10000);
        EXPECT_EQ(pictureShown(), 1) << "the picture on screen stays while the next one waits";
        EXPECT_TRUE(ovalis::testing::eventually([] { return WatchedPool::shared().counts().queued == 0; }))
            << "a bound of picture reads waits on the share, not one a change";

        // In order the list went on to 2, 0 and 1; at random 0, 1 and 2 were drawn.
        const int newest = random ? 2 : 1;
        share.release();
        EXPECT_TRUE(ovalis::testing::eventually([&] {
            QCoreApplication::processEvents();
            return pictureShown() == 3 + newest && remote().File3.ListIndex() == newest;
        })) << pictureShown();
        EXPECT_TRUE(t.dialogs().calls().empty());
        setAnswerPatience(std::chrono::seconds(30));
    }
}

TEST_F(Slideshow, MarksAfterEscapeExitVisualModeAndExitApplication) {
    writeSet(QStringLiteral("default"), 2);
    main();
    main().XpBs15_Click();
    Form1& s = slideshow();
    s.Form_Activate();
    EXPECT_EQ(v().SlideshowShowing, 2);
    EXPECT_EQ(v().PanoramicShowing, 0);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor)
        << "no blank.cur in the test folder";
    s.Form_Activate();
    s.Image1.onMouseDown(MouseArgs{1, 0, 0, 0});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one level: the arrow is back after two hides";

    // Escape: back to the main window, the marks kept.
    main().Hide();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(&s, &escape);
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(v().SlideshowShowing, 2);

    // Exit Visual Mode: nothing recorded, the remote narrowed and hidden.
    main().XpBs15_Click();
    remote().Show();
    s.exyr_Click();
    EXPECT_EQ(v().SlideshowShowing, 0);
    EXPECT_EQ(v().PanoramicShowing, 0);
    EXPECT_FALSE(s.isVisible());
    EXPECT_FALSE(remote().isVisible());
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(remote().width(), twipsToPixels(2870)) << "narrowed";

    // Exit Application: the slideshow is recorded as the visual mode.
    s.exitapp_Click();
    const StatesFile states = StatesFile::read(t.folder() + QStringLiteral("/STATES.tmp"));
    EXPECT_EQ(states.SlideshowShowing, 2);
    EXPECT_EQ(states.PanoramicShowing, 0);
}

// The cursor file of a program folder on a share that has stopped answering reads: the pointer is hidden at
// once with Qt's blank cursor, and drawn as the file has it once the share answers.
TEST(VisualPointer, ACursorFileOnAHungShareHidesThePointerAtOnce) {
    ovalis::testing::HangingMount share(0); // every read of hang.cur hangs
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    QImage blank(32, 32, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    ASSERT_TRUE(blank.save(QString::fromStdString(share.source("hang.cur").string()), "PNG"));
    share.releaseAfter(std::chrono::seconds(30)); // a pointer that waited for the share waits for this
    setAnswerPatience(kAnswerPatience);
    QElapsedTimer answering;
    answering.start();
    hidePointer(QString::fromStdString(share.path("HANG.cur").string()));
    EXPECT_LT(answering.elapsed(), 10000);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    share.release();
    EXPECT_TRUE(ovalis::testing::eventually([] {
        QCoreApplication::processEvents();
        return QGuiApplication::overrideCursor()->shape() == Qt::BitmapCursor;
    }));
    showArrowPointer();
}

// The cursor file on a share that has stopped answering reads, and the pointer shown again before it comes:
// the late cursor is not set over the pointer.
TEST(VisualPointer, ACursorFileThatComesAfterThePointerWasShownAgainIsNotSet) {
    ovalis::testing::HangingMount share(0);
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    QImage blank(32, 32, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    ASSERT_TRUE(blank.save(QString::fromStdString(share.source("hang.cur").string()), "PNG"));
    share.releaseAfter(std::chrono::seconds(30));
    setAnswerPatience(kAnswerPatience);
    hidePointer(QString::fromStdString(share.path("hang.cur").string()));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    showArrowPointer();
    share.release();
    EXPECT_TRUE(ovalis::testing::eventually([] {
        QCoreApplication::processEvents();
        return lookupClient().running() == 0 && WatchedPool::shared().counts().queued == 0;
    }));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the late cursor hid the pointer shown again";
    showArrowPointer();
}

TEST_F(Slideshow, MenuShowsMainOrRemote) {
    main();
    Form1& s = slideshow();
    s.rrrr_Click();
    EXPECT_TRUE(remote().isVisible());
    EXPECT_FALSE(main().isVisible());
    EXPECT_EQ(v().RemoteShowing, 2);
    EXPECT_EQ(v().MainPageShowing, 0);
    s.main_Click();
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(remote().isVisible());
}

// ---- The configuration dialog ----------------------------------------------------------------------

TEST(SlideshowSets, TheBrowsedFolderNamesASetDirectlyInsideTheRoot) {
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/visual/slideshow/");
    for (const char* folder : {"default", "Forest", "other/Forest", "other/Deep", "slideshowless"})
        QDir().mkpath(root + QString::fromLatin1(folder));
    const std::pair<QString, QString> cases[] = {
        {root + "Forest", "Forest"},
        {root + "forest/", "forest"},      // names compared without regard to case
        {root + "other/Forest", "Forest"}, // deeper, with the name of a direct set
        {root + "other/Deep", ""},         // deeper, and no such set
        {root, ""},                        // the root itself
        {dir.path() + "/elsewhere/default", "default"},
        {"", ""}, // the browser cancelled
    };
    for (const auto& [chosen, set] : cases)
        EXPECT_EQ(Formfolderselect::setName(root, chosen), set) << chosen.toStdString();
}

struct SlideshowDialog : Slideshow {
    SlideshowDialog() {
        writeSet(QStringLiteral("default"), 2);
        writeSet(QStringLiteral("Forest"), 3);
        writeSet(QStringLiteral("Bitmaps"), 2, "BMP", ".bmp");
        main();
    }
    Formfolderselect& dialog() { return f().Formfolderselect(); }
    void browse(const QString& set) {
        t.dialogs().answerFolder(t.folder() + QStringLiteral("/visual/slideshow/") + set);
        dialog().chameleonButton21_Click();
    }
};

TEST_F(SlideshowDialog, CancelThenApplyHandsTheBrowsedSetOn) {
    dialog().Show();
    EXPECT_EQ(dialog().Label3.Caption(), "Default");
    EXPECT_EQ(dialog().File3.ListCount(), 2);
    browse(QStringLiteral("Forest"));
    EXPECT_EQ(t.dialogs().calls().back().prompt, "Select Folder");
    EXPECT_EQ(t.dialogs().calls().back().rootFolder, t.folder() + "/visual/slideshow/");
    EXPECT_EQ(dialog().Label3.Caption(), "Forest");
    EXPECT_EQ(dialog().File3.ListCount(), 3);
    dialog().chameleonButton2_Click();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(remote().Dir1.Path(), t.folder() + "/visual/slideshow/default") << "Cancel hands nothing on";

    dialog().Show();
    EXPECT_EQ(dialog().Label3.Caption(), "Forest") << "the browsed set is kept";
    slideshow().Image1.setPicture(QPixmap());
    dialog().chameleonButton1_Click();
    EXPECT_EQ(remote().Dir1.Path(), t.folder() + "/visual/slideshow/Forest");
    EXPECT_EQ(remote().File3.ListIndex(), 0);
    EXPECT_EQ(pictureShown(), 0) << "the remote's list click loaded the first picture";
    EXPECT_EQ(main().Label23.Caption(), "Forest");
    EXPECT_EQ(remote().Label18.Caption(), " Forest");
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(t.dialogs().calls().size(), 1u) << "no message";
}

TEST_F(SlideshowDialog, RefusesABrowseOutsideTheSetsAndASetWithoutJpegs) {
    dialog().Show();
    for (const QString& wrong : {QString(), t.folder() + QStringLiteral("/visual/slideshow")}) {
        t.dialogs().answerFolder(wrong);
        t.dialogs().answerMsgBox(vbOK);
        dialog().chameleonButton21_Click();
        EXPECT_EQ(t.dialogs().calls().back().prompt, "Please choose one of the subfolders.")
            << wrong.toStdString();
        EXPECT_EQ(t.dialogs().calls().back().style, vbInformation);
        EXPECT_EQ(dialog().Label3.Caption(), "Default");
    }
    browse(QStringLiteral("Bitmaps"));
    t.dialogs().answerMsgBox(vbOK);
    dialog().chameleonButton1_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "The chosen directory contains no images.");
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(remote().Dir1.Path(), t.folder() + "/visual/slideshow/default");
    EXPECT_EQ(main().Label23.Caption(), "Default");
}

// A set browsed to that is a link into a share that has stopped answering look-ups: the browse leaves the
// window's thread answering, and the set is taken once the share answers.
TEST_F(SlideshowDialog, ABrowsedSetOnAHungShareIsTakenOnceTheShareAnswers) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    writePictures(QString::fromStdString(share.source("pictures").string()), 2);
    ASSERT_TRUE(QFile::link(QString::fromStdString(share.path("pictures").string()),
                            t.folder() + QStringLiteral("/visual/slideshow/Shared")));
    dialog().Show();
    // A browse that waited for the share would wait for its release.
    share.releaseAfter(std::chrono::seconds(30));
    share.freezeLookups();
    setAnswerPatience(kAnswerPatience);
    QElapsedTimer answering;
    answering.start();
    browse(QStringLiteral("Shared"));
    EXPECT_LT(answering.elapsed(), 10000);
    EXPECT_EQ(dialog().Label3.Caption(), "Default");
    share.answerLookups();
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        QCoreApplication::processEvents();
        return dialog().Label3.Caption() == "Shared" && dialog().File3.ListCount() == 2;
    }));
    EXPECT_EQ(t.dialogs().calls().size(), 1u) << "no message";
}

// A set browsed to on a share that has stopped answering look-ups, then a local set browsed to: the local set
// is taken, and the older browse, answered once the share answers, does not replace it.
TEST_F(SlideshowDialog, AnOlderBrowseAnsweredLateDoesNotReplaceANewerOne) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    writePictures(QString::fromStdString(share.source("pictures").string()), 2);
    ASSERT_TRUE(QFile::link(QString::fromStdString(share.path("pictures").string()),
                            t.folder() + QStringLiteral("/visual/slideshow/Shared")));
    dialog().Show();
    share.releaseAfter(std::chrono::seconds(30));
    share.freezeLookups();
    setAnswerPatience(kAnswerPatience);
    browse(QStringLiteral("Shared"));
    browse(QStringLiteral("Forest"));
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        QCoreApplication::processEvents();
        return dialog().Label3.Caption() == "Forest" && dialog().File3.ListCount() == 3;
    }));
    share.answerLookups();
    EXPECT_TRUE(ovalis::testing::eventually([] {
        QCoreApplication::processEvents();
        return lookupClient().running() == 0 && WatchedPool::shared().counts().queued == 0;
    }));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(dialog().Label3.Caption(), "Forest");
    EXPECT_EQ(dialog().File3.ListCount(), 3);
    EXPECT_EQ(t.dialogs().calls().size(), 2u) << "no message";
}

TEST_F(Slideshow, TheDialogWithTheCurrentSetMissingHandsNothingOn) {
    writeSet(QStringLiteral("default"), 1);
    main();
    main().Label23.setCaption(QStringLiteral("Gone"));
    // The working folder holds pictures too; they must not be offered.
    t.dialogs().answerMsgBox(vbOK);
    Formfolderselect& d = f().Formfolderselect();
    EXPECT_EQ(t.dialogs().calls().back().prompt,
              "The previous slideshow folder cannot be located. Please choose another");
    EXPECT_EQ(d.File3.ListCount(), 0);
    t.dialogs().answerMsgBox(vbOK);
    d.chameleonButton1_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "The chosen directory contains no images.");
    EXPECT_EQ(main().Label23.Caption(), "Gone");
}

TEST_F(Slideshow, TheDialogsTrimAppPathRemovesTheProgramFolderExactly) {
    main();
    const Formfolderselect& d = f().Formfolderselect();
    const QString folder = t.folder();
    const std::pair<QString, QString> cases[] = {
        {folder + "/visual/slideshow/default", "/visual/slideshow/default"},
        {folder.toUpper() + "/visual/slideshow/default", folder.toUpper() + "/visual/slideshow/default"},
        {"/elsewhere/pictures", "/elsewhere/pictures"},
    };
    for (const auto& [path, trimmed] : cases)
        EXPECT_EQ(d.TrimAppPath(path), trimmed) << path.toStdString();
}

// ---- The hidden chooser -------------------------------------------------------------------------------

TEST_F(Slideshow, TheChooserFollowsTheRemoteAndKeepsItsStoredTop) {
    writeSet(QStringLiteral("default"), 2);
    writeSet(QStringLiteral("Forest"), 3);
    t.settings().SaveSetting(mainProgramTitle(), QStringLiteral("Settings2"), QStringLiteral("MainLeft"),
                             QStringLiteral("300"));
    t.settings().SaveSetting(mainProgramTitle(), QStringLiteral("Settings2"), QStringLiteral("Maintop"),
                             QStringLiteral("600"));
    main();
    folderselect& chooser = f().folderselect();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.Dir1.Path(), remote().Dir1.Path());
    EXPECT_EQ(chooser.File2.ListCount(), 2);
    chooser.Dir1.setPath(t.folder() + QStringLiteral("/visual/slideshow/Forest"));
    EXPECT_EQ(chooser.File2.ListCount(), 3);
    EXPECT_EQ(chooser.Left(), 300);
    EXPECT_EQ(chooser.Top(), 600);
    for (int run = 0; run < 3; ++run) {
        t.program().registry().unload(QStringLiteral("folderselect"));
        f().folderselect();
    }
    t.program().registry().unload(QStringLiteral("folderselect"));
    EXPECT_EQ(
        t.settings().GetSetting(mainProgramTitle(), QStringLiteral("Settings2"), QStringLiteral("Maintop")),
        "600");
}

} // namespace
