// A slideshow picture on a share that answers each look-up late (a slow link: 600 ms a look-up, the tests'
// FUSE filesystem), in a set that is a link into the share, as the user picks it in the remote's list: the
// time until the picture is there, read through the slideshow's picture reads (the path walked to the share
// one name at a time, then the file read), against the file read in place on the window's thread, as the
// slideshow read its pictures before its reads left that thread. The same pictures, one after the other.
//
//   slow_share_bench [ms a look-up]        (default 600)
#include "hangingmount.h"
#include "media/picturereads.h"
#include "platform/disk/answerpatience.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace ovalis;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lookupMs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;

    testing::HangingMount share;
    if (!share.unavailable().empty()) {
        std::fprintf(stderr, "no slow share: %s\n", share.unavailable().c_str());
        return 1;
    }
    const QString folder = QString::fromStdString(share.source("pictures/Holiday").string());
    QDir().mkpath(folder);
    constexpr int kPictures = 4;
    for (int i = 0; i < kPictures; ++i) {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(qRgb(40 * i, 90, 160));
        picture.save(folder + QStringLiteral("/%1.jpg").arg(i), "JPG");
    }
    QTemporaryDir dir;
    QFile::link(QString::fromStdString(share.path("pictures").string()),
                dir.filePath(QStringLiteral("Shared")));
    share.slowLookups(std::chrono::milliseconds(lookupMs));
    setAnswerPatience(kAnswerPatience);

    std::printf("A picture in a set that is a link into a share answering each look-up in %d ms\n", lookupMs);
    double inPlace = 0, throughReads = 0;
    PictureReads reads;
    for (int i = 0; i < kPictures; ++i) {
        const QString path = dir.filePath(QStringLiteral("Shared/Holiday/%1.jpg").arg(i));
        QElapsedTimer clock;
        clock.start();
        if (i % 2 == 0) {
            QImageReader reader(path);
            reader.setDecideFormatFromContent(true);
            const bool read = !reader.read().isNull();
            inPlace += double(clock.elapsed());
            std::printf("  %d.jpg read in place (before):       %6lld ms%s\n", i, clock.elapsed(),
                        read ? "" : ", not read");
        } else {
            bool done = false, read = false;
            reads.read(path, [&](const QImage& picture) {
                done = true;
                read = !picture.isNull();
            });
            while (!done)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            throughReads += double(clock.elapsed());
            std::printf("  %d.jpg through the picture reads:     %6lld ms%s\n", i, clock.elapsed(),
                        read ? "" : ", not read");
        }
    }
    std::printf("  mean: before %.0f ms, now %.0f ms (%.2fx)\n", inPlace / (kPictures / 2),
                throughReads / (kPictures / 2), throughReads / inPlace);
    return 0;
}
