#include "platform/sound/stream.h"

#include "platform/sound/resampler.h"
#include "platform/sound/soundfile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace ovalis::sound {

Stream::Stream(std::unique_ptr<StreamReader> reader, std::int64_t startFrame)
    : m_ring(std::size_t(2 * kCapacity), 0.0f), m_startFrame(startFrame), m_reader(std::move(reader)),
      m_scratch(std::size_t(2 * 4096)) {}

bool Stream::fill(int wanted) {
    std::lock_guard lock(m_readerMutex);
    return fillLocked(wanted, kCapacity);
}

bool Stream::refill() {
    std::unique_lock lock(m_readerMutex, std::try_to_lock);
    if (!lock) return false; // another thread is at it, perhaps stuck on a slow disk
    const bool more = fillLocked(kCapacity, kPiece);
    demandSeen();
    return more && m_index.room() >= std::uint64_t(kPiece);
}

bool Stream::fillLocked(int wanted, int most) {
    if (m_end.load()) return false;
    if (!m_reader) {
        m_end.store(true);
        return false;
    }
    if (m_seekFallback >= 0) {
        const std::int64_t fallback = std::exchange(m_seekFallback, -1);
        if (!m_reader->seek(m_startFrame.load())) {
            if (!m_reader->seek(fallback)) {
                m_end.store(true);
                return false;
            }
            m_startFrame.store(fallback);
        }
    }
    wanted = std::min(wanted, kCapacity);
    for (int produced = 0; produced < most;) {
        const std::uint64_t w = m_index.writeIndex();
        const int held = int(m_index.held());
        if (held >= wanted) return true;
        // Into the free part of the ring up to its wrap, in pieces of the scratch buffer's size.
        const int room = std::min(
            {kCapacity - held, int(Index::untilWrap(w)), int(m_scratch.size() / 2), most - produced});
        const int got = m_reader->read(m_scratch.data(), room);
        if (got <= 0 || m_end.load()) {
            m_end.store(true);
            return false;
        }
        std::memcpy(&m_ring[2 * Index::slot(w)], m_scratch.data(), sizeof(float) * 2 * std::size_t(got));
        m_index.produced(std::uint64_t(got));
        produced += got;
    }
    return true;
}

std::unique_ptr<StreamReader> Stream::takeReader(std::chrono::milliseconds patience) {
    std::unique_lock lock(m_readerMutex, patience);
    if (!lock) return nullptr;
    m_end.store(true);
    return std::move(m_reader);
}

bool Stream::finished() const {
    // The end flag is read first: frames written before it was set are then all counted.
    return m_end.load() && held() == 0;
}

namespace {

// Failed reads in a row, with no sound between them, after which a file counts as damaged past saving. Each
// failure lets the MP3 decoder search about a kilobyte further for the next good frame, so this is some
// 128 kB of damage (eight seconds at 128 kbit/s); it also ends the reading of a file that can no longer be
// read at all.
constexpr int kMostFailedReads = 128;

// Reads up to `frames` frames. A damaged stretch of a compressed file makes the decoder report an error and
// drop what it held; reading on lets it find the next good frame, so only the damage is lost. Returns 0 at
// the end of the file, and also, with `failed` set, after a run of errors it could not get past.
sf_count_t readPastDamage(SNDFILE* file, float* out, sf_count_t frames, bool& failed) {
    for (int failures = 0;;) {
        const sf_count_t got = sf_readf_float(file, out, frames);
        if (got > 0) return got;
        if (sf_error(file) == SF_ERR_NO_ERROR) return 0;
        if (++failures == kMostFailedReads) {
            failed = true;
            return 0;
        }
    }
}

// A header length libsndfile cannot vouch for: an MPEG file's comes from its first frames (or its frame
// count tag) and says nothing of a truncated or damaged rest.
bool lengthIsEstimate(const SF_INFO& info) {
    return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
}

// A file decoded piece by piece: channels reduced or doubled to stereo, the rate converted by the same
// converter the sample decoder uses.
class FileStreamReader : public StreamReader {
public:
    FileStreamReader(std::string path, SNDFILE* file, const SF_INFO& info, int mixRate,
                     std::shared_ptr<std::atomic<bool>> failed)
        : m_path(std::move(path)), m_file(file), m_channels(info.channels), m_inRate(info.samplerate),
          m_outRate(mixRate), m_inFrames(info.frames),
          m_read(std::size_t(kPiece) * std::size_t(info.channels)), m_failed(std::move(failed)) {
        if (m_inRate != m_outRate) m_resampler = std::make_unique<Resampler>(2, m_inRate, m_outRate, kPiece);
        restart(0);
    }
    ~FileStreamReader() override { sf_close(m_file); }

    std::int64_t length() const { return outFrames(m_inFrames); }

    int read(float* lr, int frames) override {
        if (!m_resampler) return readDirect(lr, frames);
        int done = 0;
        while (done < frames && m_written < m_end) {
            const std::size_t held = m_converted.size() / 2 - m_convertedAt;
            const int n = int(std::min<std::int64_t>({std::int64_t(held), frames - done, m_end - m_written}));
            if (n > 0) {
                std::memcpy(lr + 2 * done, &m_converted[2 * m_convertedAt],
                            sizeof(float) * 2 * std::size_t(n));
                m_convertedAt += std::size_t(n);
                m_written += n;
                done += n;
            } else if (!convert()) {
                // The converter gave less than the length at the mix rate: silence makes up the rest.
                const int rest = int(std::min<std::int64_t>(frames - done, m_end - m_written));
                std::fill_n(lr + 2 * done, 2 * rest, 0.0f);
                m_written += rest;
                done += rest;
            }
        }
        return done;
    }

    std::string file() const override { return m_path; }

    bool seek(std::int64_t frame) override {
        frame = std::clamp<std::int64_t>(frame, 0, length());
        const sf_count_t in = sf_count_t(std::llround(double(frame) * m_inRate / m_outRate));
        const sf_count_t at = sf_seek(m_file, std::min<sf_count_t>(in, m_inFrames), SEEK_SET);
        if (at < 0) return false;
        m_inPosition = at;
        restart(frame);
        return true;
    }

private:
    static constexpr int kPiece = 4096;

    std::int64_t outFrames(std::int64_t in) const { return std::llround(double(in) * m_outRate / m_inRate); }

    void restart(std::int64_t outFrame) {
        m_written = outFrame;
        m_end = length();
        m_atEnd = false;
        m_converted.clear();
        m_convertedAt = 0;
        if (m_resampler) m_resampler->clear();
    }

    // Reads a piece of the file as stereo into `out` (kPiece frames at most); returns the frames read.
    int readStereo(float* out, int frames) {
        bool failed = false;
        const sf_count_t got = readPastDamage(m_file, m_read.data(), std::min(frames, kPiece), failed);
        if (failed) m_failed->store(true, std::memory_order_relaxed);
        m_inPosition += got;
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

    // The next kPiece converted frames, whatever the caller asks for; false once all are out.
    bool convert() {
        m_converted.resize(std::size_t(2 * kPiece));
        const std::size_t got =
            m_resampler->read(m_converted.data(), kPiece, [this](float* in, std::size_t n) {
                const int read = readStereo(in, int(n));
                if (read == 0 && !m_atEnd) {
                    m_atEnd = true;
                    // What decoded may fall short of the header's length: the converted sound ends with it.
                    m_end = std::min(m_end, outFrames(m_inPosition));
                }
                return std::size_t(read);
            });
        m_converted.resize(2 * got);
        m_convertedAt = 0;
        return got > 0;
    }

    std::string m_path;
    SNDFILE* m_file;
    int m_channels, m_inRate, m_outRate;
    std::int64_t m_inFrames;
    std::vector<float> m_read;
    std::unique_ptr<Resampler> m_resampler;
    std::vector<float> m_converted; // a piece converted
    std::size_t m_convertedAt = 0;  // frames of it handed out
    std::int64_t m_written = 0;
    std::int64_t m_end = 0;        // output frames there are to give
    std::int64_t m_inPosition = 0; // the file's next frame
    bool m_atEnd = false;
    std::shared_ptr<std::atomic<bool>> m_failed;
};

} // namespace

std::unique_ptr<StreamReader> openFileStream(const std::string& path, int mixRate, std::int64_t& frames,
                                             FileStreamState* state, PathKind kind) {
    SF_INFO info{};
    SNDFILE* file = openSoundFile(path, info, kind);
    if (!file) return nullptr;
    // libsndfile gives the largest count for a length it cannot tell (a
    // damaged Ogg file); no length at the mix rate can be given for that,
    // and it would wrap round to a negative one.
    const double length = double(info.frames) * mixRate / std::max(info.samplerate, 1);
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0 || mixRate <= 0 || length >= 0x1p62) {
        sf_close(file);
        return nullptr;
    }
    auto failed = std::make_shared<std::atomic<bool>>(false);
    if (state) *state = FileStreamState{lengthIsEstimate(info), failed};
    auto reader = std::make_unique<FileStreamReader>(path, file, info, mixRate, std::move(failed));
    frames = reader->length();
    return reader;
}

FileMeasure::FileMeasure(std::string path, int mixRate, PathKind kind)
    : m_path(std::move(path)), m_mixRate(mixRate), m_kind(kind) {}

FileMeasure::~FileMeasure() {
    if (m_file) sf_close(m_file);
}

bool FileMeasure::step(int pieces) {
    if (m_done) return false;
    if (!m_opened) {
        m_opened = true;
        m_file =
            openSoundFile(m_path, m_info, m_kind); // a named pipe put in its place must not hold this thread
        if (!m_file || m_info.channels <= 0 || m_info.samplerate <= 0 || m_mixRate <= 0) {
            m_read = m_file ? 0 : -1;
            return finish();
        }
        m_piece.resize(std::size_t(std::max(16384, m_info.channels)));
    }
    const sf_count_t each = sf_count_t(m_piece.size()) / m_info.channels;
    bool failed = false;
    for (int k = 0; k < pieces; ++k) {
        const sf_count_t got = readPastDamage(m_file, m_piece.data(), each, failed);
        if (got <= 0) return finish();
        m_read += got;
    }
    return true;
}

bool FileMeasure::finish() {
    m_done = true;
    if (m_read >= 0) // what decoded, none from a file with no channels or rate to decode
        m_frames = m_read > 0 ? std::llround(double(m_read) * m_mixRate / m_info.samplerate) : 0;
    if (m_file) sf_close(m_file);
    m_file = nullptr;
    return false;
}

std::int64_t measureFileStream(const std::string& path, int mixRate, const std::atomic<bool>& cancel) {
    FileMeasure measure(path, mixRate);
    while (measure.step(1))
        if (cancel.load(std::memory_order_relaxed)) return -1;
    return measure.frames();
}

} // namespace ovalis::sound
