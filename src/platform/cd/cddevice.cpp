#include "platform/cd/cddevice.h"

#include "platform/sound/soundlibrary.h"
#include "platform/sound/stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>

namespace ovalis::cd {

WatchedPool::Client& cdCalls() {
    // Never destroyed: a call stuck on a drive may outlive every device and the program's end.
    static WatchedPool::Client* const client = new WatchedPool::Client(kStuckCall);
    return *client;
}

int CdDevice::trackAt(std::int32_t sector) {
    const int count = trackCount();
    for (int t = count; t >= 1; --t)
        if (sector >= trackStart(t)) return t;
    return count > 0 ? 1 : 0;
}

// How far a play has got beyond what the mix counts: the silence handed out while the drive was late is
// not disc audio, so the position leaves it out.
struct PlayProgress {
    std::atomic<std::int64_t> paddedFrames{0}; // at the mix rate
};

namespace {

// Sectors read ahead of the mix: a second of audio covers a drive's hiccup without holding much memory.
constexpr int kAheadSectors = kSectorsPerSecond;
constexpr int kChunkSectors = 8;
// The longest the mix's filler waits for a late drive before it hands out silence instead.
constexpr auto kLateDrive = std::chrono::milliseconds(100);

// Decodes a play's sectors at the mix rate from what the watched pool reads ahead from the drive. The mix's
// filler waits at most a moment for a late drive; the read itself is never waited for at all: a drive stuck
// on a scratch holds up only its pool thread (and the other calls of the same drive, queued behind it), and
// frees what it shares with the reader once its read returns.
class SectorStreamReader : public sound::StreamReader {
public:
    // Plays from frame `skip` of sector `from` on; `key` names the drive for the pool.
    SectorStreamReader(std::shared_ptr<SectorSource> source, std::string key, std::int32_t from, int skip,
                       std::int32_t end, int mixRate, std::shared_ptr<PlayProgress>& progress)
        : m_ahead(std::make_shared<ReadAhead>()), m_step(double(kCdRate) / mixRate), m_progress(progress),
          m_phase(skip) {
        m_ahead->source = std::move(source);
        m_ahead->key = std::move(key);
        m_ahead->next = from;
        m_ahead->end = end;
        m_ahead->reading = true;
        ReadAhead::post(m_ahead);
    }

    ~SectorStreamReader() override {
        std::lock_guard lock(m_ahead->mutex);
        m_ahead->stop = true;
    }

    int read(float* lr, int frames) override {
        ReadAhead& a = *m_ahead;
        std::unique_lock lock(a.mutex);
        const auto ready = [&a] { return a.heldFrames() >= 2 || a.done; };
        if (!a.wake.wait_for(lock, kLateDrive, ready)) {
            const int n = std::min(frames, kSectorFrames);
            std::fill(lr, lr + 2 * n, 0.0f);
            m_progress->paddedFrames.fetch_add(n, std::memory_order_relaxed);
            return n;
        }
        int done = 0;
        // Linear interpolation between neighbouring frames; at the CD's own rate it is a plain copy.
        while (done < frames && m_phase + 1 < double(a.heldFrames())) {
            const std::size_t i = a.head + 2 * std::size_t(m_phase);
            const float t = float(m_phase - std::floor(m_phase));
            for (int c = 0; c < 2; ++c) {
                const float x = a.buffer[i + std::size_t(c)] / 32768.0f;
                const float y = a.buffer[i + 2 + std::size_t(c)] / 32768.0f;
                lr[2 * done + c] = x + (y - x) * t;
            }
            ++done;
            m_phase += m_step;
        }
        if (done == 0 && a.done && a.heldFrames() > 0) {
            // The very last frame.
            lr[0] = a.buffer[a.head] / 32768.0f;
            lr[1] = a.buffer[a.head + 1] / 32768.0f;
            m_phase += 1;
            done = 1;
        }
        const std::size_t used = std::min(std::size_t(m_phase), std::size_t(a.heldFrames()));
        a.head += 2 * used;
        m_phase -= double(used);
        if (a.head > a.buffer.size() / 2) {
            a.buffer.erase(a.buffer.begin(), a.buffer.begin() + std::ptrdiff_t(a.head));
            a.head = 0;
        }
        // The read-ahead rests while the buffer is full; it goes on once the buffer has room.
        const bool resume = !a.reading && !a.done && a.wantsMore();
        if (resume) a.reading = true;
        lock.unlock();
        if (resume) ReadAhead::post(m_ahead);
        return done;
    }

    bool seek(std::int64_t) override { return false; } // a new play starts a new stream

private:
    // What the read-ahead on the pool shares with the reader; it lives as long as either.
    struct ReadAhead {
        std::mutex mutex;
        std::condition_variable wake;
        std::vector<std::int16_t> buffer; // interleaved stereo from `head` on
        std::size_t head = 0;
        bool done = false;
        bool stop = false;
        bool reading = false; // a read-ahead job is queued or running
        std::shared_ptr<SectorSource> source;
        std::string key;
        std::int32_t next = 0;
        std::int32_t end = 0;

        int heldFrames() const { return int((buffer.size() - head) / 2); }
        bool wantsMore() const { return heldFrames() < kAheadSectors * kSectorFrames; }

        static void post(const std::shared_ptr<ReadAhead>& self) {
            cdCalls().post(self->key, [self] { return self->readChunk(); });
        }

        // One chunk; true to be run again, false once the buffer is full (the reader posts it again), the
        // disc has ended or the play has.
        bool readChunk() {
            {
                std::lock_guard lock(mutex);
                if (stop || !wantsMore()) {
                    reading = false;
                    return false;
                }
            }
            std::vector<std::int16_t> chunk(std::size_t(kChunkSectors * kSectorFrames * 2));
            const int count = std::min(kChunkSectors, end - next);
            const int got = count > 0 ? source->read(next, count, chunk.data()) : 0;
            {
                std::lock_guard lock(mutex);
                if (got <= 0) {
                    done = true;
                    reading = false;
                } else {
                    buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got * kSectorFrames * 2));
                    next += got;
                }
            }
            wake.notify_all();
            return got > 0;
        }
    };

    std::shared_ptr<ReadAhead> m_ahead;
    double m_step;
    std::shared_ptr<PlayProgress> m_progress;
    double m_phase; // output position in frames past the read-ahead's head
};

} // namespace

StreamedCdDevice::StreamedCdDevice(SoundLibrary& sound) : m_sound(sound) {}

StreamedCdDevice::~StreamedCdDevice() {
    if (m_stream > 0) m_sound.Stream_Stop(m_stream);
}

bool StreamedCdDevice::streaming() {
    if (m_stream <= 0) return false;
    m_sound.update();
    if (m_sound.Stream_IsPlaying(m_stream)) return true;
    // Played to the end of the disc: back to its start, as a CD player does.
    m_stream = 0;
    m_mode = Mode::Stopped;
    m_frame = std::int64_t(std::max(0, trackStart(1))) * kSectorFrames;
    return false;
}

void StreamedCdDevice::halt(Mode after) {
    if (streaming()) {
        m_frame = framePosition();
        m_sound.Stream_Stop(m_stream);
        m_stream = 0;
    }
    m_mode = after;
}

bool StreamedCdDevice::play(std::int32_t fromSector) {
    return playFrom(std::int64_t(fromSector) * kSectorFrames);
}

bool StreamedCdDevice::resume() {
    return playFrom(-1);
}

// frame < 0: from where the device stands once the current play has ended.
bool StreamedCdDevice::playFrom(std::int64_t frame) {
    halt(m_mode == Mode::Playing ? Mode::Stopped : m_mode);
    if (frame < 0) frame = m_frame;
    const int tracks = trackCount();
    if (tracks <= 0 || !mediaPresent()) return false;
    const std::int64_t first = std::int64_t(trackStart(1)) * kSectorFrames;
    const std::int32_t end = trackStart(tracks + 1);
    frame = std::max(frame, first);
    if (frame >= std::int64_t(end) * kSectorFrames) frame = first;
    const int rate = m_sound.mixRate();
    std::shared_ptr<SectorSource> src = rate > 0 ? source() : nullptr;
    if (!src) return false;
    m_progress = std::make_shared<PlayProgress>();
    const int handle = m_sound.Stream_Start(
        std::make_unique<SectorStreamReader>(std::move(src), deviceKey(), std::int32_t(frame / kSectorFrames),
                                             int(frame % kSectorFrames), end, rate, m_progress),
        0, m_gain);
    if (handle <= 0) return false;
    m_stream = handle;
    m_startFrame = frame;
    m_frame = frame;
    m_mode = Mode::Playing;
    return true;
}

bool StreamedCdDevice::seek(std::int32_t sector) {
    halt(Mode::Stopped);
    const int tracks = trackCount();
    if (tracks <= 0) return false;
    setPosition(std::clamp(sector, trackStart(1), trackStart(tracks + 1)));
    return true;
}

void StreamedCdDevice::pause() {
    if (m_mode == Mode::Playing) halt(Mode::Paused);
}

void StreamedCdDevice::stop() {
    halt(Mode::Stopped);
}

std::int64_t StreamedCdDevice::framePosition() {
    if (!streaming()) return m_frame;
    const int rate = m_sound.mixRate();
    const std::int64_t frames = std::max<std::int64_t>(
        0, m_sound.Stream_Position(m_stream) - m_progress->paddedFrames.load(std::memory_order_relaxed));
    return m_startFrame + (rate > 0 ? frames * kCdRate / rate : 0);
}

std::int32_t StreamedCdDevice::position() {
    return std::int32_t(framePosition() / kSectorFrames);
}

Mode StreamedCdDevice::mode() {
    streaming();
    return m_mode;
}

void StreamedCdDevice::setGain(float gain) {
    m_gain = std::clamp(gain, 0.0f, 1.0f);
    if (m_stream > 0) m_sound.Stream_SetGain(m_stream, m_gain);
}

// ---- The tone disc -------------------------------------------------------------------------------------

namespace {

std::vector<std::int32_t> toneStarts(const std::vector<double>& seconds) {
    std::vector<std::int32_t> starts{0};
    for (double s : seconds)
        starts.push_back(starts.back() + std::int32_t(std::lround(s * kSectorsPerSecond)));
    return starts;
}

class ToneSource : public SectorSource {
public:
    explicit ToneSource(std::vector<std::int32_t> starts) : m_starts(std::move(starts)) {}

    int read(std::int32_t sector, int count, std::int16_t* out) override {
        for (int s = 0; s < count; ++s, ++sector) {
            const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), sector);
            if (next == m_starts.begin() || next == m_starts.end()) return s;
            const int track = int(next - m_starts.begin());
            const double f = ToneDisc::toneFrequency(track);
            const std::int64_t first = std::int64_t(sector - *(next - 1)) * kSectorFrames;
            for (int i = 0; i < kSectorFrames; ++i) {
                const double v =
                    ToneDisc::kAmplitude * std::sin(2 * std::numbers::pi * f * double(first + i) / kCdRate);
                const auto sample = std::int16_t(std::lround(v * 32767));
                out[2 * i] = out[2 * i + 1] = sample;
            }
            out += 2 * kSectorFrames;
        }
        return count;
    }

private:
    std::vector<std::int32_t> m_starts;
};

class ToneDevice : public StreamedCdDevice {
public:
    ToneDevice(std::shared_ptr<ToneDisc> disc, SoundLibrary& sound)
        : StreamedCdDevice(sound), m_disc(std::move(disc)) {}

    bool mediaPresent() override {
        const bool present = m_disc->inserted && !m_disc->trayOpen;
        if (!present) halt(m_disc->trayOpen ? Mode::Open : Mode::NotReady);
        return present;
    }
    int trackCount() override { return mediaPresent() ? int(m_disc->trackSeconds.size()) : 0; }
    std::int32_t trackStart(int track) override {
        const int count = trackCount();
        if (track < 1 || track > count + 1) return -1;
        return toneStarts(m_disc->trackSeconds)[std::size_t(track - 1)];
    }
    Mode mode() override {
        if (!mediaPresent()) return m_disc->trayOpen ? Mode::Open : Mode::NotReady;
        return StreamedCdDevice::mode();
    }
    bool eject() override {
        halt(Mode::Open);
        m_disc->trayOpen = true;
        return true;
    }

protected:
    std::shared_ptr<SectorSource> source() override {
        return std::make_shared<ToneSource>(toneStarts(m_disc->trackSeconds));
    }

private:
    std::shared_ptr<ToneDisc> m_disc;
};

} // namespace

std::unique_ptr<CdDevice> openToneDevice(std::shared_ptr<ToneDisc> disc, SoundLibrary& sound) {
    return std::make_unique<ToneDevice>(std::move(disc), sound);
}

} // namespace ovalis::cd
