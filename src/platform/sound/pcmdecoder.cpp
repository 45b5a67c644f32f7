#include "platform/sound/pcmdecoder.h"

#include "platform/disk/nolinkopen.h"
#include "platform/regularfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace ovalis::sound {

namespace {

// Frames read at a time: about a second and a half of sound (at another rate, about as many come out of each
// piece). A file may have up to 1024 channels; the piece shrinks so its buffer stays a few megabytes.
constexpr int kPiece = 65536;
constexpr int kMaxPieceSamples = 1 << 20;

} // namespace

std::int16_t toPcm16(float v) {
    // A damaged float file may hold values that are no number: silence.
    if (std::isnan(v)) return 0;
    const float scaled = std::nearbyint(v * 32768.0f);
    return std::int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

FileIdentity FileIdentity::of(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::unique_ptr<SoundFile> SoundFile::open(const std::string& path, PathKind kind, int* error) {
    // Only a regular file: a named pipe given for a sound would otherwise hold the caller until someone
    // writes to it.
    int failure = 0;
    struct stat st {};
    const int fd = kind == PathKind::Reached ? openReachedForReading(path.c_str(), failure, &st)
                                             : openRegularForReading(path.c_str(), failure, &st);
    if (error) *error = failure;
    if (fd < 0) return nullptr;
    return adopt(fd, st);
}

std::unique_ptr<SoundFile> SoundFile::adopt(int fd, const struct stat& st) {
    std::unique_ptr<SoundFile> f(new SoundFile);
    f->m_fd = fd;
    f->m_identity = FileIdentity::of(st);
    // The descriptor stays ours: libsndfile leaves it open, and it is closed after the file.
    f->m_file = sf_open_fd(f->m_fd, SFM_READ, &f->m_info, SF_FALSE);
    if (!f->m_file) return nullptr;
    return f;
}

SoundFile::~SoundFile() {
    if (m_file) sf_close(m_file);
    if (m_fd >= 0) ::close(m_fd);
}

PcmDecoder::PcmDecoder(std::unique_ptr<SoundFile> file, int outRate)
    : m_file(std::move(file)), m_inChannels(m_file->info().channels), m_channels(channelsFor(m_file->info())),
      m_inRate(m_file->info().samplerate), m_outRate(outRate) {
    const int sub = m_file->info().format & SF_FORMAT_SUBMASK;
    m_pcm16 = m_inRate == m_outRate &&
              (sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8);
    if (m_inRate != m_outRate) {
        const int most = std::max(1, std::min(kPiece, kMaxPieceSamples / m_inChannels));
        m_resampler = std::make_unique<Resampler>(m_channels, m_inRate, m_outRate, std::size_t(most));
    }
}

PcmDecoder::~PcmDecoder() = default;

int PcmDecoder::read(std::int16_t* dst, int frames) {
    if (frames <= 0) return 0;
    if (m_resampler) return readResampled(dst, frames);
    return m_pcm16 ? readPcm16(dst, frames) : readDirect(dst, frames);
}

bool PcmDecoder::rewind() {
    if (sf_seek(m_file->handle(), 0, SEEK_SET) != 0) return false;
    m_ended = false;
    m_converted.clear();
    m_convertedAt = 0;
    m_inTotal = m_outCount = 0;
    m_outWanted = -1;
    if (m_resampler) m_resampler->clear();
    return true;
}

int PcmDecoder::readPcm16(std::int16_t* dst, int frames) {
    const int most = std::max(1, kMaxPieceSamples / m_inChannels);
    int done = 0;
    while (done < frames && !m_ended) {
        const int want = std::min(frames - done, most);
        std::int16_t* out = dst + std::size_t(done) * std::size_t(m_channels);
        sf_count_t got;
        if (m_inChannels == m_channels) {
            got = sf_readf_short(m_file->handle(), out, want);
        } else {
            m_readPcm.resize(std::size_t(want) * std::size_t(m_inChannels));
            got = sf_readf_short(m_file->handle(), m_readPcm.data(), want);
            for (sf_count_t i = 0; i < got; ++i)
                for (int c = 0; c < m_channels; ++c)
                    out[i * m_channels + c] = m_readPcm[std::size_t(i * m_inChannels + c)];
        }
        got = std::max<sf_count_t>(got, 0);
        done += int(got);
        if (got < want) m_ended = true;
    }
    return done;
}

int PcmDecoder::readDirect(std::int16_t* dst, int frames) {
    const int most = std::max(1, std::min(kPiece, kMaxPieceSamples / m_inChannels));
    int done = 0;
    while (done < frames && !m_ended) {
        const int want = std::min(frames - done, most);
        m_read.resize(std::size_t(want) * std::size_t(m_inChannels));
        const sf_count_t got = std::max<sf_count_t>(sf_readf_float(m_file->handle(), m_read.data(), want), 0);
        std::int16_t* out = dst + std::size_t(done) * std::size_t(m_channels);
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < m_channels; ++c)
                out[i * m_channels + c] = toPcm16(m_read[std::size_t(i * m_inChannels + c)]);
        done += int(got);
        if (got < want) m_ended = true;
    }
    return done;
}

std::size_t PcmDecoder::readInput(float* dst, std::size_t frames) {
    if (m_ended) return 0;
    m_read.resize(frames * std::size_t(m_inChannels));
    const sf_count_t got =
        std::max<sf_count_t>(sf_readf_float(m_file->handle(), m_read.data(), sf_count_t(frames)), 0);
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < m_channels; ++c)
            dst[i * m_channels + c] = m_read[std::size_t(i * m_inChannels + c)];
    m_inTotal += got;
    if (got == 0) {
        // The end: the length at the mix rate is known.
        m_ended = true;
        m_outWanted = std::llround(double(m_inTotal) * m_outRate / m_inRate);
    }
    return std::size_t(got);
}

int PcmDecoder::readResampled(std::int16_t* dst, int frames) {
    const std::size_t ch = std::size_t(m_channels);
    int done = 0;
    while (done < frames) {
        std::int64_t room = frames - done;
        if (m_outWanted >= 0) room = std::min(room, m_outWanted - m_outCount);
        if (room <= 0) break;
        const std::size_t held = (m_converted.size() - m_convertedAt) / ch;
        if (held == 0) {
            // The next kPiece frames; the pieces never depend on what was asked.
            m_converted.resize(std::size_t(kPiece) * ch);
            const std::size_t got =
                m_resampler->read(m_converted.data(), std::size_t(kPiece),
                                  [this](float* in, std::size_t n) { return readInput(in, n); });
            m_converted.resize(got * ch);
            m_convertedAt = 0;
            if (got > 0) continue;
            if (m_outWanted < 0) break; // the converter could not be made
            // The converter gave less than the length at the mix rate: silence makes up the rest.
            std::fill_n(dst + std::size_t(done) * ch, std::size_t(room) * ch, std::int16_t(0));
            done += int(room);
            m_outCount += room;
            break;
        }
        const std::size_t n = std::min(held, std::size_t(room));
        const float* src = &m_converted[m_convertedAt];
        std::int16_t* out = dst + std::size_t(done) * ch;
        for (std::size_t i = 0; i < n * ch; ++i)
            out[i] = toPcm16(src[i]);
        m_convertedAt += n * ch;
        done += int(n);
        m_outCount += std::int64_t(n);
    }
    return done;
}

} // namespace ovalis::sound
