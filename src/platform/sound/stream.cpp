#include "platform/sound/stream.h"

#include "platform/sound/resampler.h"
#include "platform/sound/soundfile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ovalis::sound {

Stream::Stream(std::unique_ptr<StreamReader> reader, std::int64_t startFrame)
    : m_ring(std::size_t(2 * kCapacity), 0.0f), m_startFrame(startFrame), m_reader(std::move(reader)),
      m_scratch(std::size_t(2 * 4096)) {}

bool Stream::fill(int wanted) {
    std::lock_guard lock(m_readerMutex);
    return fillLocked(wanted);
}

bool Stream::refill() {
    std::unique_lock lock(m_readerMutex, std::try_to_lock);
    if (lock) fillLocked(kCapacity);
    return false;
}

bool Stream::fillLocked(int wanted) {
    if (m_end.load(std::memory_order_relaxed)) return false;
    if (!m_reader) {
        m_end.store(true, std::memory_order_release);
        return false;
    }
    wanted = std::min(wanted, kCapacity);
    for (;;) {
        const std::uint64_t w = m_written.load(std::memory_order_relaxed);
        const std::uint64_t r = m_read.load(std::memory_order_acquire);
        const int held = int(w - r);
        if (held >= wanted) return true;
        // Into the free part of the ring up to its wrap, in pieces of the scratch buffer's size.
        const int room =
            std::min({kCapacity - held, kCapacity - int(w & (kCapacity - 1)), int(m_scratch.size() / 2)});
        const int got = m_reader->read(m_scratch.data(), room);
        if (got <= 0) {
            m_end.store(true, std::memory_order_release);
            return false;
        }
        std::memcpy(&m_ring[std::size_t(2 * (w & (kCapacity - 1)))], m_scratch.data(),
                    sizeof(float) * 2 * std::size_t(got));
        m_written.store(w + std::uint64_t(got), std::memory_order_release);
    }
}

std::unique_ptr<StreamReader> Stream::takeReader() {
    std::lock_guard lock(m_readerMutex);
    m_end.store(true, std::memory_order_release);
    return std::move(m_reader);
}

int Stream::available() const {
    return int(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed));
}

bool Stream::finished() const {
    // The end flag is read first: frames written before it was set are then all counted.
    return m_end.load(std::memory_order_acquire) && available() == 0;
}

void Stream::skip(int frames) {
    m_read.store(m_read.load(std::memory_order_relaxed) + std::uint64_t(frames), std::memory_order_release);
}

namespace {

// A file decoded piece by piece: channels reduced or doubled to stereo, the rate converted by the same
// windowed sinc the sample decoder uses.
class FileStreamReader : public StreamReader {
public:
    FileStreamReader(SNDFILE* file, const SF_INFO& info, int mixRate)
        : m_file(file), m_channels(info.channels), m_inRate(info.samplerate), m_outRate(mixRate),
          m_inFrames(info.frames), m_read(std::size_t(kPiece) * std::size_t(info.channels)) {
        if (m_inRate != m_outRate) m_sinc = std::make_unique<SincTable>(m_inRate, m_outRate);
        restart(0);
    }
    ~FileStreamReader() override { sf_close(m_file); }

    std::int64_t length() const { return outFrames(m_inFrames); }

    int read(float* lr, int frames) override {
        if (!m_sinc) return readDirect(lr, frames);
        const double step = double(m_inRate) / m_outRate;
        int done = 0;
        while (done < frames && m_written < length()) {
            if (std::size_t(m_position) + kHalfTaps >= m_pending.size() / 2) {
                pull();
                continue;
            }
            const std::size_t i = std::size_t(m_position);
            const float* first = &m_pending[(i - (kHalfTaps - 1)) * 2];
            lr[2 * done] = m_sinc->apply(first, 2, m_position - double(i));
            lr[2 * done + 1] = m_sinc->apply(first + 1, 2, m_position - double(i));
            m_position += step;
            ++m_written;
            ++done;
        }
        // Drop the input that no later output reaches.
        const std::size_t keepFrom = std::size_t(m_position) - (kHalfTaps - 1);
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(2 * keepFrom));
        m_position -= double(keepFrom);
        return done;
    }

    bool seek(std::int64_t frame) override {
        frame = std::clamp<std::int64_t>(frame, 0, length());
        const sf_count_t in = sf_count_t(std::llround(double(frame) * m_inRate / m_outRate));
        if (sf_seek(m_file, std::min<sf_count_t>(in, m_inFrames), SEEK_SET) < 0) return false;
        restart(frame);
        return true;
    }

private:
    static constexpr int kPiece = 4096;

    std::int64_t outFrames(std::int64_t in) const { return std::llround(double(in) * m_outRate / m_inRate); }

    void restart(std::int64_t outFrame) {
        m_written = outFrame;
        m_atEnd = false;
        m_pending.assign(std::size_t(2 * (kHalfTaps - 1)), 0.0f); // silence before the first frame
        m_position = kHalfTaps - 1;
    }

    // Reads a piece of the file as stereo into `out` (kPiece frames at most); returns the frames read.
    int readStereo(float* out, int frames) {
        const sf_count_t got = sf_readf_float(m_file, m_read.data(), std::min(frames, kPiece));
        for (sf_count_t i = 0; i < got; ++i) {
            const float* in = &m_read[std::size_t(i * m_channels)];
            out[2 * i] = in[0];
            out[2 * i + 1] = m_channels >= 2 ? in[1] : in[0];
        }
        return int(std::max<sf_count_t>(got, 0));
    }

    int readDirect(float* lr, int frames) {
        int done = 0;
        while (done < frames) {
            const int got = readStereo(lr + 2 * done, frames - done);
            if (got <= 0) break;
            done += got;
        }
        return done;
    }

    // More input for the converter; past the end of the file, silence for the last frames' window.
    void pull() {
        const std::size_t at = m_pending.size();
        m_pending.resize(at + std::size_t(2 * kPiece), 0.0f);
        const int got = m_atEnd ? 0 : readStereo(&m_pending[at], kPiece);
        if (got == 0) m_atEnd = true;
        m_pending.resize(at + std::size_t(2 * (got > 0 ? got : kHalfTaps + 1)), 0.0f);
    }

    SNDFILE* m_file;
    int m_channels, m_inRate, m_outRate;
    std::int64_t m_inFrames;
    std::vector<float> m_read;
    std::unique_ptr<SincTable> m_sinc;
    std::vector<float> m_pending; // stereo input from kHalfTaps - 1 frames before the position on
    double m_position = 0;
    std::int64_t m_written = 0;
    bool m_atEnd = false;
};

} // namespace

std::unique_ptr<StreamReader> openFileStream(const std::string& path, int mixRate, std::int64_t& frames) {
    SF_INFO info{};
    SNDFILE* file = openSoundFile(path, info);
    if (!file) return nullptr;
    // libsndfile gives the largest count for a length it cannot tell (a
    // damaged Ogg file); no length at the mix rate can be given for that,
    // and it would wrap round to a negative one.
    const double length = double(info.frames) * mixRate / std::max(info.samplerate, 1);
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0 || mixRate <= 0 || length >= 0x1p62) {
        sf_close(file);
        return nullptr;
    }
    auto reader = std::make_unique<FileStreamReader>(file, info, mixRate);
    frames = reader->length();
    return reader;
}

} // namespace ovalis::sound
