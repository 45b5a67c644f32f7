// Draws a contact sheet of every built-in sound: its spectrogram (time across, 0 to 16 kHz up) under its
// caption and file name, so anyone can see at a glance that each sound is what its slot says.
//
//   ovalis_content_sheet <program folder> <output.png>

#include "audiofile.h"
#include "catalog.h"
#include "measure.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

using namespace ovalis::content;

namespace {

// The length kFft must be a power of two for fft, and spectrogram divides by kTileW - 1, so a tile
// must be wider than one pixel.
constexpr int kTileW = 360, kSpecH = 140, kLabelH = 34, kColumns = 6, kFft = 1024;
constexpr double kTopHz = 16000.0;

// Transforms a in place and leaves the result unscaled; the length must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Reorders by reversed index bits, with j counting in reverse: for n = 8, i = 1, 2, 3 meets j
    // = 4, 2, 6. The i < j test swaps a pair once; a second swap would undo it.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * M_PI / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k, w *= wl) {
                // Both values are copied before either slot is overwritten, since each result
                // needs both.
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

QRgb heat(double v) { // v in [0, 1]: black, violet, orange, pale yellow
    v = std::clamp(v, 0.0, 1.0);
    const double r = std::clamp(1.6 * v, 0.0, 1.0), g = std::clamp(1.8 * v - 0.7, 0.0, 1.0),
                 b = std::clamp(v < 0.4 ? 1.5 * v : 0.6 - 1.2 * (v - 0.4) + std::max(0.0, 3 * (v - 0.8)), 0.0,
                                1.0);
    return qRgb(static_cast<int>(255 * r), static_cast<int>(255 * g), static_cast<int>(255 * b));
}

QImage spectrogram(const Audio& a) {
    QImage img(kTileW, kSpecH, QImage::Format_RGB32);
    img.fill(Qt::black);
    // Besides giving short sounds a black picture, this guards the unsigned subtraction below,
    // which would wrap.
    if (a.frames() < static_cast<size_t>(kFft)) return img;
    std::vector<double> mono(a.frames());
    for (size_t i = 0; i < a.frames(); ++i) {
        double s = 0;
        for (int c = 0; c < a.channels; ++c)
            s += a.samples[i * a.channels + c];
        mono[i] = s / a.channels;
    }
    const double binHz = static_cast<double>(a.rate) / kFft;
    for (int x = 0; x < kTileW; ++x) {
        // The first window starts at frame 0 and the last ends at the final frame. Above 368640
        // frames the step exceeds kFft, so some frames between windows are not looked at.
        const size_t start = (a.frames() - kFft) * x / (kTileW - 1);
        std::vector<std::complex<double>> buf(kFft);
        // The Hann window tapers both ends, so the cut edges do not smear energy across the bins.
        for (int i = 0; i < kFft; ++i)
            buf[i] = mono[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / kFft));
        fft(buf);
        for (int y = 0; y < kSpecH; ++y) {
            const double f0 = kTopHz * (kSpecH - 1 - y) / kSpecH, f1 = kTopHz * (kSpecH - y) / kSpecH;
            double p = 0;
            int n = 0;
            // Both ends are included, so a row narrower than a bin still gets one, and neighbours
            // may share it. At a rate of 22050 Hz, rows wholly above 11025 Hz match no bin and n
            // stays 0.
            for (int k = static_cast<int>(f0 / binHz); k <= static_cast<int>(f1 / binHz) && k < kFft / 2;
                 ++k, ++n)
                p += std::norm(buf[k]);
            // Here max(n, 1) avoids dividing by zero, and 1e-12 turns silence into -120 dB, which
            // heat clamps to black.
            const double db = 10 * std::log10(p / std::max(n, 1) + 1e-12);
            img.setPixel(x, y, heat((db + 30) / 70.0)); // about -30 to +40 dB on this scale
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <program folder> <output.png>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const auto& catalog = soundCatalog();
    // Rounds up: 13 sounds give (13 + 5) / 6 = 3 rows.
    const int rows = static_cast<int>((catalog.size() + kColumns - 1) / kColumns);
    QImage sheet(kColumns * kTileW + (kColumns + 1) * 8, rows * (kSpecH + kLabelH + 8) + 8,
                 QImage::Format_RGB32);
    sheet.fill(QColor(24, 24, 28));
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    int missing = 0;
    for (size_t k = 0; k < catalog.size(); ++k) {
        const SoundEntry& e = catalog[k];
        const int x = 8 + static_cast<int>(k % kColumns) * (kTileW + 8);
        const int y = 8 + static_cast<int>(k / kColumns) * (kSpecH + kLabelH + 8);
        const Audio a = readAudioFile(root + "/" + e.file);
        // Having no channels is what counts as missing; the tile is still drawn, and the exit
        // status reports it.
        if (a.channels == 0) ++missing;
        p.setPen(QColor(235, 235, 235));
        p.drawText(x, y + 14, QString::fromStdString("\"" + e.caption + "\""));
        p.setPen(QColor(150, 150, 160));
        const double secs = a.rate ? static_cast<double>(a.frames()) / a.rate : 0;
        p.drawText(x, y + 29,
                   QString::fromStdString(e.file) + QString("  %1 s  %2 LUFS")
                                                        .arg(secs, 0, 'f', 1)
                                                        .arg(a.channels ? loudnessLufs(a) : 0.0, 0, 'f', 1));
        p.drawImage(x, y + kLabelH, spectrogram(a));
        // Marks at 4 and 8 kHz help to read the carriers.
        p.setPen(QColor(80, 200, 255, 120));
        for (double hz : {4000.0, 8000.0}) {
            // The marks fall 105 and 70 pixels below the top of the 140-pixel picture.
            const int yy = y + kLabelH + static_cast<int>(kSpecH * (1.0 - hz / kTopHz));
            p.drawLine(x, yy, x + 6, yy);
        }
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("contact sheet of %zu sounds written to %s%s\n", catalog.size(), argv[2],
                missing ? " (some missing)" : "");
    // Status 1 can come with a sheet that was written; 2 means wrong usage.
    return missing ? 1 : 0;
}
