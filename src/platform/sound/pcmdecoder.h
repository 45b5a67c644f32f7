#pragma once

#include "platform/sound/resampler.h"
#include "platform/sound/soundfile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace ovalis::sound {

// What names one file on disk as it was when it was opened: a file deleted, replaced or rewritten since no
// longer matches.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
    static FileIdentity of(const struct stat& st);
};

// A sound file opened for reading by its content, with the identity of what was opened.
class SoundFile {
public:
    // Null when the file is missing, unreadable or not a sound libsndfile knows; `error`, when given, gets
    // the errno of an open that failed (0 otherwise).
    static std::unique_ptr<SoundFile> open(const std::string& path, PathKind kind = PathKind::Named,
                                           int* error = nullptr);
    // The same for a regular file already open (its descriptor, taken over, and what its fstat found): a
    // file looked at once is read as what was looked at.
    static std::unique_ptr<SoundFile> adopt(int fd, const struct stat& st);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    SNDFILE* handle() const { return m_file; }
    const SF_INFO& info() const { return m_info; }
    const FileIdentity& identity() const { return m_identity; }
    int descriptor() const { return m_fd; }

private:
    SoundFile() = default;
    int m_fd = -1;
    SNDFILE* m_file = nullptr;
    SF_INFO m_info{};
    FileIdentity m_identity;
};

// Decodes a sound file, from its start, into the frames the mixer plays: signed 16-bit, one channel or two
// (a file with more keeps its first two), at the mix rate. The in-memory samples and the streamed ones both
// decode through it, so a streamed sound gives the very frames the same file gives whole in memory, whatever
// the sizes of the pieces it is asked for.
class PcmDecoder {
public:
    PcmDecoder(std::unique_ptr<SoundFile> file, int outRate);
    ~PcmDecoder();
    PcmDecoder(const PcmDecoder&) = delete;
    PcmDecoder& operator=(const PcmDecoder&) = delete;

    static int channelsFor(const SF_INFO& info) { return info.channels >= 2 ? 2 : 1; }
    int channels() const { return m_channels; }
    const SoundFile& file() const { return *m_file; }

    // Writes up to `frames` frames to dst and returns how many; fewer only at the end of the file. At a
    // different rate exactly round(input frames * outRate / inRate) frames come out in all.
    int read(std::int16_t* dst, int frames);
    // Back to the start of the file, as just made: what is read next is what a new decoder would give. False
    // when the file cannot be set back (the decoder is then of no further use).
    bool rewind();

private:
    int readDirect(std::int16_t* dst, int frames);
    int readPcm16(std::int16_t* dst, int frames);
    int readResampled(std::int16_t* dst, int frames);
    // Input frames reduced to the output's channels; 0 at the end of the file.
    std::size_t readInput(float* dst, std::size_t frames);

    std::unique_ptr<SoundFile> m_file;
    int m_inChannels, m_channels, m_inRate, m_outRate;
    // 16-bit (or 8-bit) files at the mix rate are copied as they are, without a detour through floats.
    bool m_pcm16;
    bool m_ended = false;
    std::vector<float> m_read;
    std::vector<std::int16_t> m_readPcm;

    // Rate conversion: kPiece frames at a time converted, whatever the caller asks for, and handed out from
    // `converted` (from `convertedAt` on) as asked.
    std::unique_ptr<Resampler> m_resampler;
    std::vector<float> m_converted;
    std::size_t m_convertedAt = 0;
    std::int64_t m_inTotal = 0, m_outCount = 0, m_outWanted = -1;
};

// The signed 16-bit value nearest to v (clipped); silence for a value that is no number.
std::int16_t toPcm16(float v);

} // namespace ovalis::sound
