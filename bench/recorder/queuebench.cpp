// What a recording costs in memory while its disk takes nothing for a minute (a share gone quiet): the
// capture hands the window 50 ms of 44.1 kHz stereo at a time, as its timer drains it, and the window hands
// each piece to the recording's writer, whose every write is held (the writer's test hook stands in for the
// stalled disk, so the minute passes as fast as the pieces can be handed over). Printed: the process's
// resident memory before and after the minute, the sound waiting for the disk, the second of the recording
// at which the writer took no more (where the recorder stops the recording and says so), and what a queue
// without a bound would hold by then. Then the disk answers: the time to write what waited and finish the
// file, and the file's size.
//
//   recorder_queue_bench
#include "recorder/capture.h"
#include "recorder/recordingwriter.h"
#include "recorder/wavefile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

using namespace ovalis::recorder;

namespace {

constexpr int kStallSeconds = 60;
constexpr int kPieceFrames = kCaptureRate / 20; // 50 ms, the window's timer

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

struct Disk {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
};

} // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stalled.wav"));
    auto disk = std::make_shared<Disk>();
    RecordingWriter::setWriteHookForTesting([disk](const QString&) {
        std::unique_lock lock(disk->mutex);
        disk->changed.wait(lock, [&] { return !disk->held; });
    });

    StandInCapture capture;
    capture.open(0, nullptr);
    RecordingWriter writer;
    // Opened by the writer's job, which the stalled disk holds too.
    writer.open(path, *formatForQuality(2048));
    const double before = residentMB();
    double peak = before;
    qint64 handed = 0;
    double refusedAt = -1;
    for (int piece = 0; piece < kStallSeconds * 20; ++piece) {
        capture.produce(kPieceFrames);
        const std::vector<float> frames = capture.take();
        if (!writer.write(frames.data(), kPieceFrames, 1.0f)) {
            if (refusedAt < 0) refusedAt = double(handed) / kCaptureRate;
        } else {
            handed += kPieceFrames;
        }
        if (piece % 20 == 0) peak = std::max(peak, residentMB());
    }
    const double after = residentMB();
    const qint64 waiting = writer.queuedFrames();
    std::printf("disk stalled for %d s of recording, 50 ms pieces:\n", kStallSeconds);
    std::printf("  resident memory %.1f MB before, %.1f MB after (peak %.1f MB): grew %.1f MB\n", before,
                after, peak, peak - before);
    std::printf("  waiting for the disk: %lld frames, %.1f MB of samples (bound %lld frames, %lld s)\n",
                static_cast<long long>(waiting), double(waiting) * 2 * sizeof(float) / 1e6,
                static_cast<long long>(RecordingWriter::kMostQueuedFrames),
                static_cast<long long>(RecordingWriter::kMostQueuedFrames / kCaptureRate));
    std::printf("  the writer took no more after %.2f s of sound: the recording stops there\n", refusedAt);
    std::printf("  a queue without a bound would hold %.1f MB by the minute's end (%.1f kB/s)\n",
                double(kStallSeconds) * kCaptureRate * 2 * sizeof(float) / 1e6,
                double(kCaptureRate) * 2 * sizeof(float) / 1e3);

    const auto answered = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(disk->mutex);
        disk->held = false;
        disk->changed.notify_all();
    }
    const bool finished = writer.finish(std::chrono::seconds(60));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - answered).count();
    const std::optional<WaveInfo> info = readWaveInfo(path);
    std::printf("disk answers: what waited written and the file finished in %.0f ms (%s); %lld bytes of "
                "samples, %.2f s\n",
                ms, finished ? "finished" : "NOT finished",
                static_cast<long long>(info ? info->dataBytes : -1),
                info ? double(info->dataBytes) / (kCaptureRate * 4) : 0.0);
    RecordingWriter::setWriteHookForTesting({});
    if (!writer.startError().isEmpty()) {
        std::printf("cannot open %s: %s\n", qPrintable(path), qPrintable(writer.startError()));
        return 1;
    }
    return finished ? 0 : 1;
}
