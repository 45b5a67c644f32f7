// The recorder's wave writer against libsndfile doing the same work: recording 5 minutes of 44.1 kHz 16-bit
// stereo in 1024-frame pieces (what the capture hands over), the header's sizes brought up to date every 2 s
// (SFC_UPDATE_HEADER_NOW for the library), samples converted from float by the same rule in both. Printed:
// the CPU time of each, on one core. Then what each makes of the cases the recorder must get right: the
// header of a new file in each of the twelve formats, a file cut short by a kill and then extended, a file of
// another format opened and left, a file with a chunk between its format and its samples, and an odd-sized
// 8-bit recording extended.
//
//   taskset -c 4 recorder_wave_bench
#include "recorder/wavefile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace ovalis::recorder;

namespace {

constexpr int kRate = 44100;
constexpr int kPiece = 1024;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::vector<float> tone(int frames) {
    std::vector<float> t(std::size_t(2 * frames));
    for (int i = 0; i < frames; ++i)
        t[std::size_t(2 * i)] = t[std::size_t(2 * i + 1)] = 0.5f * float(std::sin(i * 0.0627));
    return t;
}

// The writer records `frames` frames of the tone (at the capture's rate) to `path`: a new file or appended.
void record(const QString& path, const WaveFormat& format, int frames) {
    WaveWriter w;
    w.open(path, format, nullptr);
    const std::vector<float> t = tone(frames);
    w.writeStereo(t.data(), frames, 1.0f);
    w.close();
}

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
}

sf_count_t framesRead(const QString& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return info.frames;
}

int sfFormat(const WaveFormat& f) {
    return SF_FORMAT_WAV | (f.bitsPerSample == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
}

// libsndfile opening `path` as the recorder would: read and write, a new file made in `format`.
SNDFILE* sfOpen(const QString& path, const WaveFormat& format, SF_INFO& info) {
    info = SF_INFO{};
    const bool exists = QFile::exists(path) && QFile(path).size() > 0;
    if (!exists) {
        info.samplerate = format.sampleRate;
        info.channels = format.channels;
        info.format = sfFormat(format);
    }
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), exists ? SFM_RDWR : SFM_WRITE, &info);
    if (f && exists) sf_seek(f, 0, SEEK_END);
    return f;
}

// The same conversion as the writer's, for 16-bit stereo at the capture's rate.
void toShorts(const float* in, int frames, std::vector<short>& out) {
    out.resize(std::size_t(2 * frames));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = short(std::lround(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f));
}

// Appends `frames` of the tone in `format` (16-bit or 8-bit) through libsndfile.
void sfWrite(SNDFILE* f, const WaveFormat& format, int frames) {
    std::vector<short> s(std::size_t(frames * format.channels));
    for (int i = 0; i < frames * format.channels; ++i)
        s[std::size_t(i)] = short(std::lround(0.5 * std::sin(i * 0.0627) * 32767));
    sf_writef_short(f, s.data(), frames);
}

// libsndfile records `frames` frames of a tone in the file's format; false when it will not open the file.
bool libRecord(const QString& path, const WaveFormat& format, int frames) {
    SF_INFO info;
    SNDFILE* f = sfOpen(path, format, info);
    if (!f) return false;
    sfWrite(f, format, frames);
    sf_close(f);
    return true;
}

void speed(const QTemporaryDir& dir) {
    const int seconds = 300;
    const std::vector<float> piece = tone(kPiece);
    const WaveFormat cd = *formatForQuality(2048);
    const qint64 updateEvery = 2 * kRate;

    double t0 = cpuSeconds();
    {
        WaveWriter w;
        w.open(dir.filePath("ours.wav"), cd, nullptr);
        qint64 since = 0;
        for (qint64 done = 0; done < qint64(seconds) * kRate; done += kPiece) {
            w.writeStereo(piece.data(), kPiece, 1.0f);
            if ((since += kPiece) >= updateEvery) {
                since = 0;
                w.updateSizes();
            }
        }
        w.close();
    }
    const double ours = cpuSeconds() - t0;

    t0 = cpuSeconds();
    {
        SF_INFO info;
        SNDFILE* f = sfOpen(dir.filePath("lib.wav"), cd, info);
        std::vector<short> s;
        qint64 since = 0;
        for (qint64 done = 0; done < qint64(seconds) * kRate; done += kPiece) {
            toShorts(piece.data(), kPiece, s);
            sf_writef_short(f, s.data(), kPiece);
            if ((since += kPiece) >= updateEvery) {
                since = 0;
                sf_command(f, SFC_UPDATE_HEADER_NOW, nullptr, 0);
            }
        }
        sf_close(f);
    }
    const double lib = cpuSeconds() - t0;
    std::printf("Recording %d s of 44.1 kHz 16-bit stereo, sizes updated every 2 s (CPU time per minute):\n"
                "  ours        %6.2f ms   (%s)\n  libsndfile  %6.2f ms   (%s)\n",
                seconds, ours * 1000 * 60 / seconds,
                bytes(dir.filePath("ours.wav")) == bytes(dir.filePath("lib.wav")) ? "the same bytes"
                                                                                  : "other bytes",
                lib * 1000 * 60 / seconds, "RDWR/WRITE, sf_writef_short");
}

void headers(const QTemporaryDir& dir) {
    int same = 0;
    QByteArray firstDiff;
    for (int bits = 1; bits <= 2048; bits <<= 1) {
        const WaveFormat format = *formatForQuality(bits);
        const QString a = dir.filePath("h-ours.wav"), b = dir.filePath("h-lib.wav");
        QFile::remove(a);
        QFile::remove(b);
        record(a, format, kRate);
        libRecord(b, format, int(readWaveInfo(a)->dataBytes / format.blockAlign()));
        const QByteArray ha = bytes(a).left(44), hb = bytes(b).left(44);
        if (ha == hb && bytes(a).size() == bytes(b).size())
            ++same;
        else if (firstDiff.isEmpty())
            firstDiff = QByteArray::number(bits) + ": ours " + QByteArray::number(bytes(a).size()) +
                        " bytes, libsndfile " + QByteArray::number(bytes(b).size()) + " bytes";
    }
    std::printf("A new file's header and length: the same in %d of the 12 formats%s%s\n", same,
                firstDiff.isEmpty() ? "" : "; first other: ", firstDiff.constData());
}

// Recorded 1 s, sizes updated, 0.5 s more, killed; then extended by 100 frames.
void cutShort(const QTemporaryDir& dir) {
    const WaveFormat format = *formatForQuality(1024); // 44.1 kHz 16-bit mono
    const QString killed = dir.filePath("killed.wav");
    {
        WaveWriter w;
        w.open(dir.filePath("k.wav"), format, nullptr);
        const std::vector<float> t = tone(kRate);
        w.writeStereo(t.data(), kRate, 1.0f);
        w.updateSizes();
        w.writeStereo(t.data(), kRate / 2, 1.0f);
        QFile::remove(killed);
        QFile::copy(dir.filePath("k.wav"), killed);
    }
    const QString a = dir.filePath("k-ours.wav"), b = dir.filePath("k-lib.wav");
    for (const QString& p : {a, b}) {
        QFile::remove(p);
        QFile::copy(killed, p);
    }
    record(a, format, 100);
    const bool opened = libRecord(b, format, 100);
    std::printf("Killed after 1.5 s (sizes last updated at 1 s), then extended by 100 frames; %d recorded:\n"
                "  ours        %lld frames\n  libsndfile  %lld frames%s\n",
                kRate * 3 / 2 + 100, (long long)framesRead(a), (long long)framesRead(b),
                opened ? "" : " (it would not open the file)");
}

// A file of another format, opened for appending and left without writing.
void otherFormat(const QTemporaryDir& dir) {
    const QString p = dir.filePath("other.wav");
    QFile::remove(p);
    record(p, *formatForQuality(2048), kRate);
    const QByteArray before = bytes(p);
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(p).constData(), SFM_RDWR, &info);
    const bool opened = f != nullptr;
    const bool differs = opened && (info.samplerate != 11025 || info.channels != 1);
    if (f) sf_close(f);
    std::printf("Another format (asked 11 kHz 8-bit mono of a 44 kHz 16-bit stereo file): libsndfile %s it, "
                "tells it apart: %s, file afterwards: %s\n",
                opened ? "opens" : "refuses", differs ? "yes" : "no",
                bytes(p) == before ? "untouched" : "changed");
}

// A file with a LIST chunk between "fmt " and "data", as other programs write, extended by 1000 frames; and
// an 8-bit mono recording of an odd number of bytes (its data chunk padded), extended by 1 frame.
void chunksAndPads(const QTemporaryDir& dir) {
    const WaveFormat cd = *formatForQuality(2048);
    const QString base = dir.filePath("list.wav");
    QFile::remove(base);
    record(base, cd, kRate);
    QByteArray withList = bytes(base);
    QByteArray list("LIST\x1a\0\0\0INFOICMT\x0e\0\0\0made elsewhere", 34);
    withList.insert(36, list);
    const quint32 riff = quint32(withList.size() - 8);
    std::memcpy(withList.data() + 4, &riff, 4);
    const QString a = dir.filePath("list-ours.wav"), b = dir.filePath("list-lib.wav");
    put(a, withList);
    put(b, withList);
    record(a, cd, 1000);
    const bool opened = libRecord(b, cd, 1000);
    const auto kept = [&](const QString& p) {
        return bytes(p).mid(36, list.size()) == list ? "kept" : "lost";
    };
    std::printf(
        "A LIST chunk before the samples, after extending: ours %s (%lld frames), libsndfile %s (%lld "
        "frames%s); %d expected\n",
        kept(a), (long long)framesRead(a), kept(b), (long long)framesRead(b),
        opened ? "" : ", it would not open the file", kRate + 1000);

    const WaveFormat small = *formatForQuality(1); // 11 kHz 8-bit mono
    const QString oa = dir.filePath("odd-ours.wav"), ob = dir.filePath("odd-lib.wav");
    for (const QString& p : {oa, ob})
        QFile::remove(p);
    record(oa, small, 4 * 101);
    record(oa, small, 4);
    libRecord(ob, small, 101);
    libRecord(ob, small, 1);
    std::printf(
        "8-bit mono, 101 frames then 1 more: ours %lld frames in %lld bytes, libsndfile %lld frames in "
        "%lld bytes\n",
        (long long)framesRead(oa), (long long)bytes(oa).size(), (long long)framesRead(ob),
        (long long)bytes(ob).size());
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    dir.setAutoRemove(argc < 2 || std::strcmp(argv[1], "--keep") != 0);
    if (!dir.autoRemove()) std::printf("Files kept in %s\n", qPrintable(dir.path()));
    speed(dir);
    headers(dir);
    cutShort(dir);
    otherFormat(dir);
    chunksAndPads(dir);
    return 0;
}
