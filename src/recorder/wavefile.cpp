#include "recorder/wavefile.h"

#include "platform/disk/pathwalk.h"
#include "platform/files.h"
#include "platform/regularfile.h"
#include "platform/textcodec.h"
#include "recorder/capturesource.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovalis::recorder {

namespace {

struct Quality {
    int bits;
    WaveFormat format;
};

// The capture runs at kCaptureRate, 44.1 kHz; the two lower rates are a half and a quarter of it.

const Quality kQualities[] = {
    {1, {11025, 8, 1}},   {4, {11025, 16, 1}},    {2, {11025, 8, 2}},   {8, {11025, 16, 2}},
    {16, {22050, 8, 1}},  {64, {22050, 16, 1}},   {32, {22050, 8, 2}},  {128, {22050, 16, 2}},
    {256, {44100, 8, 1}}, {1024, {44100, 16, 1}}, {512, {44100, 8, 2}}, {2048, {44100, 16, 2}},
};

constexpr qint64 kHeaderBytes = 44;

void put16(char* p, quint16 v) {
    qToLittleEndian(v, p);
}
void put32(char* p, quint32 v) {
    qToLittleEndian(v, p);
}

QByteArray header(const WaveFormat& f, qint64 dataBytes) {
    QByteArray h(kHeaderBytes, '\0');
    char* p = h.data();
    std::memcpy(p, "RIFF", 4);
    put32(p + 4, quint32(36 + dataBytes + (dataBytes & 1)));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 16);
    put16(p + 20, 1); // PCM
    put16(p + 22, quint16(f.channels));
    put32(p + 24, quint32(f.sampleRate));
    put32(p + 28, quint32(f.byteRate()));
    put16(p + 32, quint16(f.blockAlign()));
    put16(p + 34, quint16(f.bitsPerSample));
    std::memcpy(p + 36, "data", 4);
    put32(p + 40, quint32(dataBytes));
    return h;
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

QString notOpened(const QString& path, int error) {
    return QStringLiteral("%1 could not be opened for recording: %2").arg(path, systemReason(error));
}

// openRegularForReading's open of what a walk reached, where the walk reached it (ReachedPath::open).
int openReachedRegular(const ReachedPath& reached, int& error, struct stat* seen = nullptr) {
    const int fd = reached.open(O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    return keepIfRegular(fd, error, seen);
}

// Writes all of `data` at `offset`; 0, or the error number of the call that
// failed. `written` counts what reached the file either way.
int writeAllAt(int fd, const char* data, qint64 size, qint64 offset, qint64* written = nullptr) {
    qint64 done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, std::size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    if (written) *written = done;
    return error;
}

// Set only by tests, before any writer runs.
std::function<void(const QString&)>& beforeOpenHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

QString anotherRecording(const QString& path) {
    return QStringLiteral(
               "Another program is recording into %1; choose another file, or record into this one "
               "once that recording has finished.")
        .arg(path);
}

// Why a recording in `format` may not extend the wave file open at `fd`;
// empty when it may, with what the file holds in `info`.
QString whyNotExtendable(int fd, const WaveFormat& format, std::optional<WaveInfo>& info) {
    QFile file;
    QString why;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        info = readWaveInfo(file, &why);
    else
        why = file.errorString();
    if (!info) return why;
    if (info->format != format)
        return QStringLiteral("The file holds audio of another format; choose another file or the file's own "
                              "quality.");
    if (!info->dataIsLast)
        return QStringLiteral("More follows the audio in this file, so it cannot be extended.");
    if (mostDataBytes(info->dataOffset, format.blockAlign()) - info->dataBytes < format.blockAlign())
        return QStringLiteral(
            "The file has reached the largest size a wave file can hold; choose another file "
            "to record into.");
    return {};
}

} // namespace

std::optional<WaveFormat> formatForQuality(int bits) {
    for (const Quality& q : kQualities)
        if (q.bits == bits) return q.format;
    return std::nullopt;
}

int qualityForFormat(const WaveFormat& format) {
    for (const Quality& q : kQualities)
        if (q.format == format) return q.bits;
    return 0;
}

QString whyNotRecordable(const QString& path) {
    const QString why = whyNotReplaceable(path);
    if (why.isEmpty()) return {};
    return QStringLiteral("The recording cannot go into %1: %2. Choose a file to record into.")
        .arg(path, why);
}

namespace {

// Up to `count` bytes from `pos`; fewer only where the file ends. Nothing
// when the read fails, which says nothing of what the file holds.
std::optional<QByteArray> readAt(QIODevice& file, qint64 pos, qint64 count) {
    if (!file.seek(pos)) return std::nullopt;
    QByteArray bytes(count, '\0');
    qint64 got = 0;
    while (got < count) {
        const qint64 n = file.read(bytes.data() + got, count - got);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

QString whyNotRecordableInto(const ReachedPath& reached, const WaveFormat& format, bool* exists,
                             const std::function<QString(const FileId&)>& busy) {
    *exists = false;
    const QString path = reached.text();
    if (const QString why = whyNotRecordable(path); !why.isEmpty()) return why;
    int e = 0;
    struct stat st {};
    const int fd = openReachedRegular(reached, e, &st);
    if (fd < 0) {
        // Nothing there (or a link that leads nowhere): a new file. A look
        // that failed (no permission, a name too long, a path through a
        // file) refuses the name with the system's reason, before any
        // question about a file there.
        if (e == ENOENT) return {};
        return e != 0
                   ? notOpened(path, e)
                   : QStringLiteral("The recording cannot go into %1: it is not a regular file.").arg(path);
    }
    *exists = true;
    QString why;
    if (busy) why = busy({st.st_dev, st.st_ino});
    if (why.isEmpty()) {
        // Another process's writer holds its lock on the file.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK) why = anotherRecording(path);
    }
    std::optional<WaveInfo> info;
    if (why.isEmpty() && st.st_size > 0) why = whyNotExtendable(fd, format, info);
    ::close(fd);
    return why;
}

std::optional<WaveInfo> readWaveInfo(QIODevice& file, QString* error) {
    const qint64 size = file.size();
    // A read that fails refuses the file, whatever it holds: a sample run or
    // a chunk not read is never taken for one not there.
    const auto unread = [&] {
        setError(error, QStringLiteral("The file could not be read."));
        return std::nullopt;
    };
    const std::optional<QByteArray> riff = readAt(file, 0, 12);
    if (!riff) return unread();
    if (riff->size() < 12 || !riff->startsWith("RIFF") || riff->mid(8, 4) != "WAVE") {
        setError(error, QStringLiteral("The file is not a wave file."));
        return std::nullopt;
    }
    WaveInfo info;
    bool haveFormat = false;
    qint64 pos = 12;
    // Chunks follow each other, each padded to an even length.
    while (pos + 8 <= size) {
        const std::optional<QByteArray> head = readAt(file, pos, 8);
        if (!head) return unread();
        if (head->size() < 8) break;
        const quint32 length = qFromLittleEndian<quint32>(head->constData() + 4);
        const QByteArray id = head->left(4);
        if (id == "fmt ") {
            const std::optional<QByteArray> fmt = readAt(file, pos + 8, std::min<quint32>(length, 16));
            if (!fmt) return unread();
            if (fmt->size() < 16) break;
            const char* p = fmt->constData();
            const quint16 tag = qFromLittleEndian<quint16>(p);
            info.format.channels = qFromLittleEndian<quint16>(p + 2);
            info.format.sampleRate = int(std::min<quint32>(qFromLittleEndian<quint32>(p + 4), 1u << 30));
            info.format.bitsPerSample = qFromLittleEndian<quint16>(p + 14);
            if (tag != 1 || (info.format.bitsPerSample != 8 && info.format.bitsPerSample != 16) ||
                info.format.channels < 1 || info.format.channels > 2 || info.format.sampleRate <= 0) {
                setError(error, QStringLiteral("The wave file is not in a format the recorder writes."));
                return std::nullopt;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) break;
            info.dataOffset = pos + 8;
            const qint64 present = size - info.dataOffset;
            qint64 bytes = std::min<qint64>(length, present);
            // Samples written after the header was last brought up to date
            // (a recording cut short) run on to the end of the file: take
            // them, unless a proper chunk follows the declared samples.
            const qint64 after = info.dataOffset + bytes + (bytes & 1);
            bool chunkFollows = false;
            if (after + 8 <= size) {
                const std::optional<QByteArray> next = readAt(file, after, 8);
                if (!next) return unread();
                const bool named =
                    next->size() == 8 && std::all_of(next->begin(), next->begin() + 4,
                                                     [](char c) { return c >= 0x20 && c < 0x7f; });
                chunkFollows =
                    named && after + 8 + qint64(qFromLittleEndian<quint32>(next->constData() + 4)) <= size;
            }
            if (!chunkFollows && after < size) bytes = present;
            info.dataBytes = bytes - bytes % info.format.blockAlign();
            info.dataIsLast = !chunkFollows;
            return info;
        }
        pos += 8 + qint64(length) + (length & 1);
    }
    setError(error, QStringLiteral("The wave file has no samples or no format."));
    return std::nullopt;
}

namespace {

// What openWaveForReading says of `fd`, opened at `name` (or not, with `e`).
int waveOpened(int fd, int e, const QByteArray& name, QString* error) {
    if (fd >= 0) return fd;
    const QString why = e == 0 ? whyNotReplaceable(fileNameText(name)) : QString();
    setError(error, e != 0           ? systemReason(e)
                    : !why.isEmpty() ? why
                                     : QStringLiteral("it is not a regular file"));
    return -1;
}

// The header of the wave file open at `fd` (-1: not opened, `error` says why), which it closes.
std::optional<WaveInfo> readOpenedWave(int fd, QString* error) {
    if (fd < 0) return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, file.errorString());
        return std::nullopt;
    }
    return readWaveInfo(file, error);
}

} // namespace

int openWaveForReading(const QByteArray& name, QString* error) {
    int e = 0;
    const int fd = openRegularForReading(name.constData(), e);
    return waveOpened(fd, e, name, error);
}

std::optional<WaveInfo> readWaveInfo(const QString& path, QString* error) {
    return readOpenedWave(openWaveForReading(fileNameBytes(path), error), error);
}

std::optional<WaveInfo> readWaveInfo(const ReachedPath& reached, QString* error) {
    int e = 0;
    const int fd = openReachedRegular(reached, e);
    return readOpenedWave(waveOpened(fd, e, reached.bytes(), error), error);
}

qint64 mostDataBytes(qint64 dataOffset, int blockAlign) {
    constexpr qint64 kMostSize = 0xffffffffLL;
    // The RIFF size counts from byte 8 and takes a pad byte after an odd count.
    const qint64 most = std::min(kMostSize, kMostSize - (dataOffset - 8) - 1);
    return blockAlign > 0 ? most - most % blockAlign : 0;
}

WaveWriter::~WaveWriter() {
    close();
}

bool WaveWriter::open(const QString& path, const WaveFormat& format, QString* error,
                      const std::function<QString(const FileId&)>& claim) {
    close();
    m_format = format;
    m_full = false;
    m_cutShort = false;
    m_cutText.clear();
    m_pendingCount = 0;
    m_error.clear();
    const auto refuse = [&](const QString& why) {
        m_error = why;
        setError(error, why);
        return false;
    };
    if (const QString why = whyNotRecordable(path); !why.isEmpty()) return refuse(why);
    if (const auto& hook = beforeOpenHook()) hook(path);
    // Opened without waiting (a device put at the name since it was looked
    // at, a serial line or a tape drive, may hold its open until a carrier
    // or a medium comes) and looked at again once open: only a regular file
    // is written. Opening a device writes nothing.
    const QByteArray name = fileNameBytes(path);
    constexpr int kFlags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.constData(), kFlags | O_CREAT | O_EXCL, 0666);
    const bool created = fd >= 0;
    m_created = created;
    m_name = name;
    if (fd < 0 && errno == EEXIST) fd = ::open(name.constData(), kFlags);
    // A link that leads nowhere: the file is made where it leads.
    if (fd < 0 && errno == ENOENT) fd = ::open(name.constData(), kFlags | O_CREAT, 0666);
    if (fd < 0) return refuse(notOpened(path, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        const QString why = whyNotRecordable(path);
        return refuse(
            why.isEmpty()
                ? QStringLiteral("The recording cannot go into %1: it is not a regular file.").arg(path)
                : why);
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_id = {st.st_dev, st.st_ino};
    if (claim) {
        if (const QString why = claim(m_id); !why.isEmpty()) {
            // Only a file that was there can be another recording's.
            ::close(fd);
            if (created) (void)::unlink(name.constData());
            return refuse(why);
        }
    }
    // A recording of another process into this file (by this name or any
    // other) holds its lock: the two would write at the same offsets, each
    // over the other's sound. The lock goes with the descriptor, so a
    // writer that crashed holds nothing. A file system that keeps no locks
    // is written unlocked, as the process's own claim above still guards it.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES)) {
        // Not removed even when this open made it: the other's file it is.
        ::close(fd);
        return refuse(anotherRecording(path));
    }

    if (st.st_size > 0) {
        std::optional<WaveInfo> info;
        if (const QString why = whyNotExtendable(fd, format, info); !why.isEmpty()) {
            ::close(fd);
            return refuse(why);
        }
        m_dataOffset = info->dataOffset;
        m_dataBytes = info->dataBytes;
        // Drop a pad byte or a partial frame left at the end.
        if (::ftruncate(fd, off_t(m_dataOffset + m_dataBytes)) != 0) {
            const int e = errno;
            ::close(fd);
            return refuse(notOpened(path, e));
        }
        m_fd = fd;
        // The header of a take cut short declares less than it holds: from
        // here on it declares what the writer counts.
        if (!writeSizes()) {
            m_fd = -1;
            ::close(fd);
            return refuse(QStringLiteral("%1 could not be opened for recording: %2").arg(path, m_error));
        }
        return true;
    }
    m_dataOffset = kHeaderBytes;
    m_dataBytes = 0;
    const QByteArray h = header(format, 0);
    if (const int e = writeAllAt(fd, h.constData(), h.size(), 0); e != 0) {
        // No part of a header is left behind: a file this open made goes,
        // an empty one that was there is empty again.
        if (created)
            (void)::unlink(name.constData());
        else
            (void)::ftruncate(fd, 0);
        ::close(fd);
        return refuse(notOpened(path, e));
    }
    m_fd = fd;
    m_declaredBytes = 0;
    return true;
}

bool WaveWriter::discardIfCreated() {
    if (!isOpen() || !m_created || m_dataBytes > 0) return false;
    ::close(m_fd);
    m_fd = -1;
    // Another file put at the name since is not this one's to remove.
    struct stat st {};
    if (::lstat(m_name.constData(), &st) == 0 && FileId{st.st_dev, st.st_ino} == m_id)
        (void)::unlink(m_name.constData());
    return true;
}

bool WaveWriter::fail(int error) {
    m_error = systemReason(error);
    return false;
}

// Every write goes straight to the file, unbuffered and at its own offset:
// what the writer counts is what the file holds, and no tail a full disk kept
// back can be flushed in the way of a later header write. The two sizes in
// the header overwrite bytes already there, so they need no new space and
// still go in on a full disk.
bool WaveWriter::writeData(const char* data, qint64 size) {
    qint64 written = 0;
    const int error = writeAllAt(m_fd, data, size, m_dataOffset + m_dataBytes, &written);
    m_dataBytes += written;
    if (error == 0) return true;
    // A frame torn by the failure is cut off, so the file ends in whole
    // frames and the header declares all of them.
    const qint64 torn = m_dataBytes % m_format.blockAlign();
    if (torn != 0 && ::ftruncate(m_fd, off_t(m_dataOffset + m_dataBytes - torn)) == 0) m_dataBytes -= torn;
    updateSizes();
    return fail(error);
}

bool WaveWriter::writeStereo(const float* frames, qint64 count, float gain) {
    if (!isOpen()) return false;
    // Nothing goes after a cut: it would be written past a hole of zeros.
    if (foundCutShort(false)) return true;
    const int step = std::max(1, kCaptureRate / m_format.sampleRate);
    std::vector<char> out;
    out.reserve(size_t(count / step + 1) * size_t(m_format.blockAlign()));
    auto putSample = [&](float v) {
        v = std::clamp(v * gain, -1.0f, 1.0f);
        if (m_format.bitsPerSample == 8) {
            out.push_back(char(quint8(std::lround(v * 127.0f) + 128)));
        } else {
            const qint16 s = qint16(std::lround(v * 32767.0f));
            out.push_back(char(s & 0xff));
            out.push_back(char((s >> 8) & 0xff));
        }
    };
    for (qint64 i = 0; i < count; ++i) {
        // The lower rates average each group of frames: a plain low-pass
        // that keeps most of the alias out.
        m_pending[0] += frames[2 * i];
        m_pending[1] += frames[2 * i + 1];
        if (++m_pendingCount < step) continue;
        const float left = m_pending[0] / float(step);
        const float right = m_pending[1] / float(step);
        m_pending[0] = m_pending[1] = 0;
        m_pendingCount = 0;
        if (m_format.channels == 1) {
            putSample(0.5f * (left + right));
        } else {
            putSample(left);
            putSample(right);
        }
    }
    // A take ends at the most its header can declare, as a time limit ends
    // it: a larger count would wrap, and every other player would read a
    // few seconds of it.
    const qint64 room = roomBytes();
    if (qint64(out.size()) >= room) {
        out.resize(size_t(std::max<qint64>(0, room)));
        m_full = true;
    }
    if (out.empty()) return true;
    return writeData(out.data(), qint64(out.size()));
}

bool WaveWriter::removed() const {
    struct stat st {};
    return isOpen() && ::fstat(m_fd, &st) == 0 && st.st_nlink == 0;
}

bool WaveWriter::foundCutShort(bool readHeader) {
    if (m_cutShort) return true;
    // A cut is known only from what the file shows. A look that fails (a
    // share's outage, a share that does not read back a file open for
    // writing) says nothing of it: the file is looked at again at the next
    // check, and a write that fails says why.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return false;
    const qint64 expected = m_dataOffset + m_dataBytes;
    const bool shorter = st.st_size < expected;
    // Its first bytes: a wave header's, gone (the file too short for one, or
    // something else there), or not known (the read failed).
    enum class Start { Header, Gone, Unread } start = st.st_size >= 4 ? Start::Header : Start::Gone;
    if (start == Start::Header && (readHeader || shorter)) {
        char riff[4] = {};
        const ssize_t n = ::pread(m_fd, riff, 4, 0);
        start = n < 0                                         ? Start::Unread
                : n == 4 && std::memcmp(riff, "RIFF", 4) == 0 ? Start::Header
                                                              : Start::Gone;
    }
    if (!shorter && start != Start::Gone) return false;
    m_cutShort = true;
    const auto said = [this](const QString& text) {
        m_cutText = text;
        m_error = text;
        return true;
    };
    if (start == Start::Unread) {
        // Cut, as its length shows; what stands in its first bytes is not
        // known, so nothing in it is changed.
        const qint64 kept = std::clamp<qint64>(qint64(st.st_size) - m_dataOffset, 0, m_dataBytes);
        m_dataBytes = kept - kept % m_format.blockAlign();
        return said(
            QStringLiteral("another program cut its file short; the file is left as the cut left it."));
    }
    const auto keeps = [this] {
        return QStringLiteral(
                   "another program cut its file short; the file keeps the %1 seconds it held there.")
            .arg(double(m_dataBytes) / m_format.byteRate(), 0, 'f', 1);
    };
    if (start == Start::Header && st.st_size >= m_dataOffset) {
        // The take ends where the file was cut, in whole frames.
        const qint64 kept = std::min(m_dataBytes, qint64(st.st_size) - m_dataOffset);
        m_dataBytes = kept - kept % m_format.blockAlign();
        // No pad byte is added to a file left as cut: an odd last sample
        // (8-bit mono) goes instead, as at a full disk.
        m_dataBytes -= m_dataBytes & 1;
        (void)::ftruncate(m_fd, off_t(m_dataOffset + m_dataBytes));
        writeSizes();
        return said(keeps());
    }
    // The header went with the cut: what is left of the take (a hole, at
    // best a piece of ours after it) is no sound of it. A header of its
    // own makes the file an empty wave file again rather than no wave file.
    m_dataOffset = kHeaderBytes;
    m_dataBytes = 0;
    const QByteArray h = header(m_format, 0);
    if (::ftruncate(m_fd, 0) == 0 && writeAllAt(m_fd, h.constData(), h.size(), 0) == 0) m_declaredBytes = 0;
    return said(keeps());
}

bool WaveWriter::updateSizes() {
    if (!isOpen()) return false;
    if (foundCutShort(true)) return true;
    return writeSizes();
}

bool WaveWriter::writeSizes() {
    // A file appended to keeps its own header; only the two sizes change.
    char riff[4], data[4];
    put32(riff, quint32(m_dataOffset - 8 + m_dataBytes + (m_dataBytes & 1)));
    put32(data, quint32(m_dataBytes));
    int error = writeAllAt(m_fd, riff, 4, 4);
    if (error == 0) error = writeAllAt(m_fd, data, 4, m_dataOffset - 4);
    if (error == 0) m_declaredBytes = m_dataBytes;
    return error == 0 || fail(error);
}

bool WaveWriter::close() {
    if (!isOpen()) return true;
    bool ok = true;
    // A file cut short is left as the cut left it, its header whole.
    if (foundCutShort(true)) {
        ::close(m_fd);
        m_fd = -1;
        return true;
    }
    // An odd count of samples is padded to an even length. Where not even
    // that byte fits, the last sample goes instead (only 8-bit mono has
    // one-byte frames), so the file still holds all it declares.
    if (m_dataBytes & 1) {
        if (const int error = writeAllAt(m_fd, "\0", 1, m_dataOffset + m_dataBytes); error != 0) {
            if (::ftruncate(m_fd, off_t(m_dataOffset + m_dataBytes - 1)) == 0)
                --m_dataBytes;
            else
                ok = fail(error);
        }
    }
    ok = updateSizes() && ok;
    if (::close(m_fd) != 0 && ok) ok = fail(errno);
    m_fd = -1;
    return ok;
}

void WaveWriter::setBeforeOpenHookForTesting(std::function<void(const QString& path)> hook) {
    beforeOpenHook() = std::move(hook);
}

} // namespace ovalis::recorder
