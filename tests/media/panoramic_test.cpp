// The panoramic viewer on generated pictures, with the view fixed at 200 x 100 pixels so ranges and centres
// are known; the timers are ticked by calling their handlers.
#include "app/mainwindow_fixture.h"
#include "media/form999.h"
#include "media/frmremote2.h"
#include "platform/disk/answerpatience.h"
#include "support/hangingmount.h"
#include "support/polling.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

constexpr int kViewWidth = 200, kViewHeight = 100;

// Column x and row y can be read back from a pixel: red and green hold x, blue holds y.
QRgb marker(int x, int y) {
    return qRgb(x % 256, x / 256, y % 256);
}

struct Panoramic : ::testing::Test, test::MainWindowFixture {
    Panoramic() {
        // The pictures are on a healthy disk: a loaded machine never makes one late.
        setAnswerPatience(std::chrono::seconds(30));
        main();
        viewer().resize(kViewWidth, kViewHeight);
    }
    ~Panoramic() override { setAnswerPatience(kAnswerPatience); }
    form999& viewer() { return f().form999(); }

    // A lossless picture in visual/panoramics (or at `path`) whose every pixel says where it is.
    void writePicture(const QString& name, int width, int height, QString path = {}) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, marker(x, y));
        if (path.isEmpty()) path = t.folder() + QStringLiteral("/visual/panoramics/") + name;
        ASSERT_TRUE(image.save(path, "BMP"));
    }
    void show(const QString& caption) {
        main().Label24.setCaption(caption);
        viewer().LoadThePicture();
    }
    QRgb viewPixel(int x, int y) { return viewer().picDefault.image().pixel(x, y); }
    bool panning() { return viewer().Timer1.Enabled() || viewer().Timer2.Enabled(); }
};

TEST_F(Panoramic, NamesShowTheDefaultStandingOrLoadAPanorama) {
    writePicture(QStringLiteral("wide.bmp"), 600, 100);
    struct Case {
        const char* caption;
        bool pans;
        int pictureWidth; // the width last loaded into picRender
    };
    const Case cases[] = {
        {"wide.bmp", true, 600},
        {"Default.jpg", false, 600}, // stands still, and leaves what was loaded alone
        {"Panoramic: wide.bmp", true, 600},
        {"default.jpg", false, 600},
        {"Panoramic: Panoramic: wide.bmp", true, 600},
        {"DEFAULT.JPG", false, 48}, // an ordinary panorama: the test default is narrower than the view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        show(QString::fromLatin1(c.caption));
        EXPECT_EQ(panning(), c.pans);
        EXPECT_EQ(viewer().PictureWidth, c.pictureWidth);
    }
    EXPECT_TRUE(t.dialogs().calls().empty());
}

TEST_F(Panoramic, APictureStartsCentredAndOnlyAWiderOnePans) {
    struct Case {
        int width, height;
        int sourceX, sourceY, max;
        bool pans;
    };
    const Case cases[] = {
        {kViewWidth + 101, 80, 50, 0, 100, true},           // shorter than the view: shown from its top
        {kViewWidth + 1, kViewHeight + 40, 0, 20, 0, true}, // one pixel wider: range 0 to 0
        {120, 60, -40, -20, 0, false},                      // narrower: stands centred on black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        writePicture(QStringLiteral("p.bmp"), c.width, c.height);
        show(QStringLiteral("p.bmp"));
        form999& w = viewer();
        EXPECT_EQ(w.PictureWidth, c.width);
        EXPECT_EQ(w.PictureHeight, c.height);
        EXPECT_EQ(w.SourceX, c.sourceX);
        EXPECT_EQ(w.SourceY, c.sourceY);
        EXPECT_EQ(w.hscroll.min(), 0);
        EXPECT_EQ(w.hscroll.max(), c.max);
        EXPECT_EQ(panning(), c.pans);
        EXPECT_EQ(w.Timer1.Enabled(), c.pans) << "panning starts towards the left edge";
        // The view holds the picture's block from (SourceX, SourceY), unscaled, and black outside it.
        for (const QPoint p : {QPoint(0, 0), QPoint(kViewWidth - 1, kViewHeight - 1), QPoint(100, 50)}) {
            const int px = p.x() + c.sourceX, py = p.y() + c.sourceY;
            const bool inPicture = px >= 0 && px < c.width && py >= 0 && py < c.height;
            EXPECT_EQ(viewPixel(p.x(), p.y()), inPicture ? marker(px, py) : qRgb(0, 0, 0))
                << p.x() << "," << p.y();
        }
    }
    // The narrow picture never moves, whatever the buttons and timers do.
    viewer().chameleonButton1_Click();
    viewer().Timer1_Timer();
    viewer().Timer2_Timer();
    EXPECT_EQ(viewer().SourceX, -40);
}

TEST_F(Panoramic, PansAPixelPerTickAndRestsTwoIntervalsAtEachEnd) {
    writePicture(QStringLiteral("p.bmp"), kViewWidth + 3, kViewHeight); // range 0 to 2, starting at 1
    show(QStringLiteral("p.bmp"));
    form999& w = viewer();
    ASSERT_EQ(w.hscroll.value(), 1);
    std::vector<int> seen;
    for (int tick = 0; tick < 8; ++tick) {
        if (w.Timer1.Enabled())
            w.Timer1_Timer();
        else
            w.Timer2_Timer();
        seen.push_back(w.hscroll.value());
        EXPECT_EQ(w.SourceX, w.hscroll.value());
        EXPECT_EQ(viewPixel(0, 0), marker(w.SourceX, 0));
        EXPECT_NE(w.Timer1.Enabled(), w.Timer2.Enabled()) << "exactly one timer runs while panning";
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 2, 2, 1, 0, 0}));
}

TEST_F(Panoramic, StopThenChangeStartsTowardsTheLeftEdge) {
    writePicture(QStringLiteral("p.bmp"), 400, 100);
    show(QStringLiteral("p.bmp"));
    form999& w = viewer();
    w.chameleonButton1_Click(); // now towards the right edge
    EXPECT_TRUE(w.Timer2.Enabled());
    w.Command1.setValue(true); // "Stop" pressed in
    w.Command1_Click();
    EXPECT_FALSE(panning());
    w.chameleonButton1_Click(); // "Change" while stopped
    EXPECT_TRUE(w.Timer1.Enabled());
    EXPECT_FALSE(w.Timer2.Enabled());
    EXPECT_TRUE(w.Command1.Value()) << "Stop still looks pressed in";
    w.Command1.setValue(false);
    w.Command1_Click();
    EXPECT_TRUE(w.Timer1.Enabled());
    EXPECT_FALSE(w.Timer2.Enabled());
}

TEST_F(Panoramic, SpeedSetsBothIntervals) {
    form999& w = viewer();
    EXPECT_EQ(w.Timer1.Interval(), 50) << "the initial 450";
    for (const auto& [speed, interval] : {std::pair{490, 10}, {1, 499}, {250, 250}}) {
        w.hscroll1.setValue(speed);
        EXPECT_EQ(w.Timer1.Interval(), interval) << speed;
        EXPECT_EQ(w.Timer2.Interval(), interval) << speed;
    }
}

TEST_F(Panoramic, TheRemotesSpeedMirrorsTheViewersWithin490) {
    form999& w = viewer();
    frmremote2& remote = f().frmremote2();
    EXPECT_EQ(remote.ctlscrollbar4.value(), 450) << "the viewer's load hands its speed to the remote";
    struct Case {
        int remoteSpeed, kept, interval;
    };
    for (const Case c : {Case{1, 1, 499}, Case{500, 490, 10}, Case{495, 490, 10}, Case{300, 300, 200}}) {
        remote.ctlscrollbar4.setValue(c.remoteSpeed);
        EXPECT_EQ(w.hscroll1.value(), c.kept) << c.remoteSpeed;
        EXPECT_EQ(remote.ctlscrollbar4.value(), c.kept) << "copied back";
        EXPECT_EQ(w.Timer1.Interval(), c.interval) << c.remoteSpeed;
    }
    // The remote's Reverse is the viewer's Change.
    const bool left = w.Timer1.Enabled();
    remote.chameleonButton38_Click();
    EXPECT_EQ(w.Timer1.Enabled(), !left);
}

TEST_F(Panoramic, APictureThatCannotBeReadIsReportedThenTheRemoteShows) {
    writePicture(QStringLiteral("p.bmp"), 400, 100);
    show(QStringLiteral("p.bmp"));
    t.writeFile(QStringLiteral("visual/panoramics/broken.jpg"), "not a picture");
    f().frmremote2().Hide();
    for (const char* name : {"broken.jpg", "gone.jpg"}) {
        SCOPED_TRACE(name);
        t.dialogs().clearCalls();
        t.dialogs().answerMsgBox(vbOK);
        show(QString::fromLatin1(name));
        ASSERT_EQ(t.dialogs().calls().size(), 1u);
        EXPECT_EQ(
            t.dialogs().calls()[0].prompt,
            "There was a problem opening the image. It may have been renamed or deleted since the scenario "
            "was saved.\r\n If you are using a custom image, please ensure the filesize is below 5 MB");
        EXPECT_TRUE(f().frmremote2().isVisible());
        f().frmremote2().Hide();
        // The previous picture pans on.
        EXPECT_EQ(viewer().PictureWidth, 400);
        EXPECT_TRUE(viewer().Timer1.Enabled());
    }
}

// A panorama that is a link into a share that has stopped answering reads: the viewer's window thread
// answers while it waits, the picture shown pans on, and the new one is shown once the share answers.
TEST_F(Panoramic, APictureOnAHungShareIsShownOnceTheShareAnswers) {
    ovalis::testing::HangingMount share(0); // every read of the picture hangs
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    writePicture(QStringLiteral("p.bmp"), 400, 100);
    show(QStringLiteral("p.bmp"));
    writePicture({}, 600, 100, QString::fromStdString(share.source("hang.bmp").string()));
    ASSERT_TRUE(QFile::link(QString::fromStdString(share.path("hang.bmp").string()),
                            t.folder() + QStringLiteral("/visual/panoramics/shared.bmp")));
    share.releaseAfter(std::chrono::seconds(30)); // a viewer that waited for the share waits for this
    setAnswerPatience(kAnswerPatience);
    QElapsedTimer answering;
    answering.start();
    show(QStringLiteral("shared.bmp"));
    EXPECT_LT(answering.elapsed(), 10000);
    EXPECT_EQ(viewer().PictureWidth, 400);
    EXPECT_TRUE(viewer().Timer1.Enabled());
    share.release();
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        QCoreApplication::processEvents();
        return viewer().PictureWidth == 600;
    }));
    EXPECT_TRUE(t.dialogs().calls().empty());
}

TEST_F(Panoramic, TheStripShowsWhileThePointerIsOverIt) {
    form999& w = viewer();
    const QPoint origin = w.mapToGlobal(QPoint(0, 0));
    const QRect strip = w.hscroll.geometry();
    struct Case {
        QPoint at;
        bool strip, close;
    };
    const Case cases[] = {
        {origin + QPoint(0, strip.top()), true, false},
        {origin + QPoint(strip.right() + 1, strip.bottom() + 1), true, false}, // bounds included
        {origin + QPoint(100, strip.top() - 1), false, false},
        {origin + w.cmdclose.mapTo(&w, QPoint(2, 2)), false, true},
    };
    for (const Case& c : cases) {
        w.showControlsFor(c.at);
        for (QWidget* control :
             std::initializer_list<QWidget*>{&w.hscroll, &w.hscroll1, &w.Command1, &w.chameleonButton1})
            EXPECT_EQ(control->isVisible(), c.strip) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(w.cmdclose.isVisible(), c.close);
    }
}

TEST_F(Panoramic, MarksAndTheWaysOut) {
    form999& w = viewer();
    EXPECT_TRUE(v().PanoramicActive);
    w.Form_Activate();
    EXPECT_EQ(v().PanoramicShowing, 2);
    EXPECT_EQ(v().SlideshowShowing, 0);

    w.srr_Click();
    EXPECT_EQ(v().RemoteShowing, 2);
    EXPECT_EQ(v().MainPageShowing, 0);
    EXPECT_TRUE(f().frmremote2().isVisible());

    w.exyy_Click();
    EXPECT_FALSE(f().isLoaded(QStringLiteral("form999")));
    EXPECT_FALSE(v().PanoramicActive);
    EXPECT_EQ(v().PanoramicShowing, 0);
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(f().frmremote2().isVisible());

    // Escape on the view: closed, and the main window is back.
    main().Hide();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(&viewer().picDefault, &escape);
    EXPECT_FALSE(f().isLoaded(QStringLiteral("form999")));
    EXPECT_TRUE(main().isVisible());
}

TEST(PanoramaCopy, BlockLeavingThePictureIsBlack) {
    QImage picture(10, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y, marker(x, y));
    QImage view(6, 3, QImage::Format_RGB32);
    struct Case {
        int sourceX, sourceY;
    };
    for (const Case c : {Case{0, 0}, Case{7, 2}, Case{-3, -1}, Case{20, 0}, Case{2, 5}}) {
        view.fill(Qt::red);
        PanoramaView::copyBlock(picture, view, c.sourceX, c.sourceY);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) {
                const int px = x + c.sourceX, py = y + c.sourceY;
                const bool in = px >= 0 && px < 10 && py >= 0 && py < 4;
                ASSERT_EQ(view.pixel(x, y), in ? marker(px, py) : qRgb(0, 0, 0))
                    << c.sourceX << "," << c.sourceY << " at " << x << "," << y;
            }
    }
}

} // namespace
