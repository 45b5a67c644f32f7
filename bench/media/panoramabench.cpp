// The panoramic viewer's pan step: a 1920 x 1080 view copied, unscaled, from an 8000 x 1200 panorama decoded
// once, at the offset of each step of a sweep across the picture. The same steps are then made by drawing the
// block with QPainter (what a plain paint-time copy would cost), so both figures are printed side by side.
// Target: one step under 2 ms.
//
//   panorama_bench [steps]        (default 2000)
#include "media/form999.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ovalis;

namespace {

struct Figures {
    double mean = 0, worst = 0;
};

template <class Step> Figures time(int steps, int travel, Step&& step) {
    std::vector<double> ms;
    ms.reserve(std::size_t(steps));
    QElapsedTimer clock;
    for (int i = 0; i < steps; ++i) {
        const int x = (i * 7) % travel; // spread over the picture, so no step finds its rows in cache
        clock.start();
        step(x);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    Figures f;
    for (double m : ms)
        f.mean += m;
    f.mean /= double(ms.size());
    f.worst = *std::max_element(ms.begin(), ms.end());
    return f;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    QImage picture(8000, 1200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb(x % 251, y % 241, (x + y) % 239);
    }
    const QSize viewSize(1920, 1080);
    const int sourceY = (picture.height() - viewSize.height()) / 2;
    const int travel = picture.width() - viewSize.width();

    QImage view(viewSize, QImage::Format_RGB32);
    const Figures ours =
        time(steps, travel, [&](int x) { PanoramaView::copyBlock(picture, view, x, sourceY); });

    QImage painted(viewSize, QImage::Format_RGB32);
    const Figures painter = time(steps, travel, [&](int x) {
        QPainter p(&painted);
        p.fillRect(painted.rect(), Qt::black);
        p.drawImage(QPoint(0, 0), picture, QRect(QPoint(x, sourceY), viewSize));
    });

    std::printf("pan step, 1920 x 1080 view from an 8000 x 1200 panorama, %d steps\n", steps);
    std::printf("  block copy (viewer): mean %.3f ms, worst %.3f ms   target < 2 ms: %s\n", ours.mean,
                ours.worst, ours.mean < 2.0 ? "met" : "MISSED");
    std::printf("  QPainter drawImage:  mean %.3f ms, worst %.3f ms\n", painter.mean, painter.worst);
    return ours.mean < 2.0 ? 0 : 1;
}
