/*
 * Encodes float samples to Ogg Vorbis, FLAC or WAV bytes and decodes them back, with libsndfile
 * working on a MemoryFile through the five callbacks that memoryIo bundles. An encode runs open,
 * block writes, close and, for Vorbis, fixOggSerial, in that order, because the pages are complete
 * only after the close. Decoding from memory and reading from disk differ in how they open the
 * sound and share readFrom for the samples. writeFileAtomically knows nothing of audio and puts
 * finished bytes on disk.
 */
#include "audiofile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ovalis::content {

namespace {

// A growable byte buffer that libsndfile reads and writes through its virtual I/O.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    // May lie past the end of bytes after a seek: a read there gives 0 bytes, and a write first
    // fills the gap with zeros through resize.
    sf_count_t pos = 0;
};

sf_count_t memLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}
sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? m->pos
                                           : static_cast<sf_count_t>(m->bytes.size());
    // A target before the start is clamped to 0, so pos never goes negative here; a target past
    // the end is kept.
    m->pos = std::max<sf_count_t>(0, base + offset);
    return m->pos;
}
sf_count_t memRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    // With 10 bytes held and pos at 8, a request for 4 finds 2 available and returns 2; a short
    // count is how libsndfile learns of the end.
    const sf_count_t avail = std::max<sf_count_t>(0, static_cast<sf_count_t>(m->bytes.size()) - m->pos);
    const sf_count_t n = std::min(count, avail);
    if (n > 0) std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}
sf_count_t memWrite(const void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const size_t end = static_cast<size_t>(m->pos + count);
    // Grows only when the write passes the end. Seeking back to rewrite a header therefore keeps
    // everything behind it: 4 bytes written at pos 4 of a 100-byte buffer leave it at 100 bytes.
    if (end > m->bytes.size()) m->bytes.resize(end);
    std::memcpy(m->bytes.data() + m->pos, ptr, static_cast<size_t>(count));
    m->pos += count;
    return count;
}
sf_count_t memTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

SF_VIRTUAL_IO memoryIo() {
    return {memLength, memSeek, memRead, memWrite, memTell};
}

Audio readFrom(SNDFILE* file, const SF_INFO& info) {
    Audio a;
    a.channels = info.channels;
    a.rate = info.samplerate;
    a.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(file, a.samples.data(), info.frames);
    // The frame count in info is what the file announces, so the buffer is cut to what was really
    // read. For stereo, 1000 frames announced and 900 read shrink it from 2000 values to 1800; a
    // negative count gives none.
    a.samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
    return a;
}

// The checksum Ogg pages use: most significant bit first, starting at 0 and with no final
// inversion, so the common zlib CRC-32 can't stand in for it.
uint32_t oggCrc(const uint8_t* data, size_t n) {
    static uint32_t table[256];
    // Initialising this static fills the table exactly once, on the first call.
    static const bool ready = [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            table[i] = r;
        }
        return true;
    }();
    (void)ready;
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ data[i]];
    return crc;
}

// Stores the low byte first, as Ogg header fields need: 0x01020304 becomes 04 03 02 01.
void put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<uint8_t>(v >> (8 * k));
}

} // namespace

void fixOggSerial(std::vector<uint8_t>& bytes, uint32_t serial) {
    size_t pos = 0;
    while (pos + 27 <= bytes.size()) {
        if (std::memcmp(bytes.data() + pos, "OggS", 4) != 0) throw std::runtime_error("not an Ogg page");
        const size_t segments = bytes[pos + 26];
        // The segment table must lie inside the buffer before the loop below reads it.
        if (pos + 27 + segments > bytes.size()) throw std::runtime_error("truncated Ogg page");
        size_t body = 0;
        for (size_t k = 0; k < segments; ++k)
            body += bytes[pos + 27 + k];
        // Fixed header, segment table and body. Two segments of 255 and 10 bytes give 27 + 2 + 265
        // = 294.
        const size_t len = 27 + segments + body;
        if (pos + len > bytes.size()) throw std::runtime_error("truncated Ogg page");
        put32(bytes.data() + pos + 14, serial);
        // The checksum covers the whole page with its own field taken as zero, so the field is
        // cleared first, and the new serial must already be in place.
        put32(bytes.data() + pos + 22, 0);
        put32(bytes.data() + pos + 22, oggCrc(bytes.data() + pos, len));
        pos += len;
    }
}

std::vector<uint8_t> encodeAudio(const Audio& audio, FileFormat format, double vorbisQuality) {
    MemoryFile mem;
    SF_VIRTUAL_IO io = memoryIo();
    SF_INFO info{};
    info.channels = audio.channels;
    info.samplerate = audio.rate;
    switch (format) {
    case FileFormat::OggVorbis:
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        break;
    case FileFormat::Flac16:
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        break;
    case FileFormat::Wav16:
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        break;
    }
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &mem);
    if (!file) throw std::runtime_error(std::string("cannot start encoding: ") + sf_strerror(nullptr));
    if (format == FileFormat::OggVorbis) {
        // libsndfile's "compression level" runs opposite to Vorbis quality.
        double level = 1.0 - vorbisQuality;
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
    } else {
        // Keep the writer from clipping-converting silently: the samples are already within range.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    // Written in blocks: the Vorbis encoder shifts everything it holds after each block it codes, so one
    // huge write would cost time in proportion to the square of its length.
    const sf_count_t frames = static_cast<sf_count_t>(audio.frames());
    constexpr sf_count_t kBlock = 4096;
    sf_count_t written = 0;
    while (written < frames) {
        const sf_count_t n = std::min(kBlock, frames - written);
        // Counts are in frames but the pointer moves in samples: frame 4096 of a stereo sound
        // starts at sample 8192.
        const sf_count_t done = sf_writef_float(file, audio.samples.data() + written * audio.channels, n);
        if (done != n) break;
        written += done;
    }
    // Closing flushes what the encoder still holds into mem, so it comes before the bytes are
    // used, and before the throw so that a short write also releases the handle.
    sf_close(file);
    if (written != frames) throw std::runtime_error("encoding stopped early");
    if (format == FileFormat::OggVorbis) fixOggSerial(mem.bytes, 0x4F56414Cu); // "OVAL"
    return mem.bytes;
}

Audio decodeAudio(const std::vector<uint8_t>& bytes) {
    MemoryFile mem{bytes, 0};
    SF_VIRTUAL_IO io = memoryIo();
    // Zeroed because libsndfile expects format 0 when reading and then detects the type itself.
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!file) throw std::runtime_error(std::string("cannot decode: ") + sf_strerror(nullptr));
    Audio a = readFrom(file, info);
    sf_close(file);
    return a;
}

Audio readAudioFile(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    Audio a = readFrom(file, info);
    sf_close(file);
    return a;
}

void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string tmp = path + ".part";
    {
        // The inner scope closes the stream before the rename; Windows would refuse to move a file
        // that is still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    // Replaces a file already at path. The temporary name differs only by its suffix, so both are
    // in one folder and the rename need not copy data.
    std::filesystem::rename(tmp, path);
}

} // namespace ovalis::content
