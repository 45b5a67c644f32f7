#include "recorder/wavefile.h"

#include <QtEndian>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovalis::recorder {

namespace {

struct Quality {
    int bits;
    WaveFormat format;
};

// The capture runs at 44.1 kHz; the two lower rates are a half and a quarter of it.
constexpr int kCaptureRate = 44100;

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

std::optional<WaveInfo> readWaveInfo(QIODevice& file, QString* error) {
    const qint64 size = file.size();
    if (!file.seek(0)) {
        setError(error, QStringLiteral("The file could not be read."));
        return std::nullopt;
    }
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        setError(error, QStringLiteral("The file is not a wave file."));
        return std::nullopt;
    }
    WaveInfo info;
    bool haveFormat = false;
    qint64 pos = 12;
    // Chunks follow each other, each padded to an even length.
    while (pos + 8 <= size) {
        if (!file.seek(pos)) break;
        const QByteArray head = file.read(8);
        if (head.size() < 8) break;
        const quint32 length = qFromLittleEndian<quint32>(head.constData() + 4);
        const QByteArray id = head.left(4);
        if (id == "fmt ") {
            const QByteArray fmt = file.read(std::min<quint32>(length, 16));
            if (fmt.size() < 16) break;
            const char* p = fmt.constData();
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
            if (after + 8 <= size && file.seek(after)) {
                const QByteArray next = file.read(8);
                const bool named =
                    next.size() == 8 &&
                    std::all_of(next.begin(), next.begin() + 4, [](char c) { return c >= 0x20 && c < 0x7f; });
                chunkFollows =
                    named && after + 8 + qint64(qFromLittleEndian<quint32>(next.constData() + 4)) <= size;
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

std::optional<WaveInfo> readWaveInfo(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return std::nullopt;
    }
    return readWaveInfo(file, error);
}

WaveWriter::~WaveWriter() {
    close();
}

bool WaveWriter::open(const QString& path, const WaveFormat& format, QString* error) {
    close();
    m_format = format;
    m_pendingCount = 0;
    m_file.setFileName(path);
    if (m_file.exists() && m_file.size() > 0) {
        if (!m_file.open(QIODevice::ReadWrite)) {
            setError(error, m_file.errorString());
            return false;
        }
        QString why;
        const std::optional<WaveInfo> info = readWaveInfo(m_file, &why);
        if (!info || info->format != format || !info->dataIsLast) {
            m_file.close();
            setError(error,
                     !info ? why
                     : info->format != format
                         ? QStringLiteral("The file holds audio of another format; choose another file "
                                          "or the file's own quality.")
                         : QStringLiteral("More follows the audio in this file, so it cannot be extended."));
            return false;
        }
        m_dataOffset = info->dataOffset;
        m_dataBytes = info->dataBytes;
        // Drop a pad byte or a partial frame left at the end.
        if (!m_file.resize(m_dataOffset + m_dataBytes) || !m_file.seek(m_dataOffset + m_dataBytes)) {
            setError(error, m_file.errorString());
            m_file.close();
            return false;
        }
        return true;
    }
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        setError(error, m_file.errorString());
        return false;
    }
    m_dataOffset = kHeaderBytes;
    m_dataBytes = 0;
    if (m_file.write(header(format, 0)) != kHeaderBytes) {
        setError(error, m_file.errorString());
        m_file.close();
        return false;
    }
    return true;
}

bool WaveWriter::writeStereo(const float* frames, qint64 count, float gain) {
    if (!isOpen()) return false;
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
    if (out.empty()) return true;
    if (m_file.write(out.data(), qint64(out.size())) != qint64(out.size())) return false;
    m_dataBytes += qint64(out.size());
    return true;
}

bool WaveWriter::updateSizes() {
    if (!isOpen()) return false;
    const qint64 end = m_dataOffset + m_dataBytes;
    // A file appended to keeps its own header; only the two sizes change.
    char riff[4], data[4];
    put32(riff, quint32(m_dataOffset - 8 + m_dataBytes + (m_dataBytes & 1)));
    put32(data, quint32(m_dataBytes));
    bool ok = m_file.seek(4) && m_file.write(riff, 4) == 4;
    ok = ok && m_file.seek(m_dataOffset - 4) && m_file.write(data, 4) == 4;
    ok = ok && m_file.seek(end);
    m_file.flush();
    return ok;
}

bool WaveWriter::close() {
    if (!isOpen()) return true;
    bool ok = true;
    if (m_dataBytes & 1) ok = m_file.write("\0", 1) == 1;
    ok = updateSizes() && ok;
    m_file.close();
    return ok;
}

} // namespace ovalis::recorder
