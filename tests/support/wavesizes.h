#pragma once
// What a test reads back of a wave file's header, walking its chunks as any
// reader does, so a header with an extended format chunk is read as well.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace ovalis::testing {

// The sizes a WAV file's header gives against what the file holds: the RIFF
// size and the data chunk's size, each with the bytes actually there.
struct WaveSizes {
    qint64 riffSaid = -1, riffThere = -1, dataSaid = -1, dataThere = -1;
    qint64 fileSize = -1;
};

inline WaveSizes waveSizes(const QString& path) {
    WaveSizes sizes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return sizes;
    // The chunks before the samples are all in the first bytes; a take of
    // gigabytes (a sparse one) is not read through for them.
    const QByteArray bytes = file.read(64 * 1024);
    const qint64 size = file.size();
    sizes.fileSize = size;
    const auto u32 = [&](qsizetype at) {
        return qint64(quint8(bytes[at])) | qint64(quint8(bytes[at + 1])) << 8 |
               qint64(quint8(bytes[at + 2])) << 16 | qint64(quint8(bytes[at + 3])) << 24;
    };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return sizes;
    sizes.riffSaid = u32(4);
    sizes.riffThere = size - 8;
    for (qsizetype at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
        if (bytes.mid(at, 4) == "data") {
            sizes.dataSaid = u32(at + 4);
            sizes.dataThere = size - (at + 8);
            break;
        }
    }
    return sizes;
}

// Makes a 44.1 kHz 16-bit stereo take at `path` declaring `dataBytes` of
// samples, sparse: only its header is on the disk, so a take of gigabytes
// costs nothing. False when it could not be made.
inline bool sparseTake(const QString& path, qint64 dataBytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray head(
        "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data\0\0\0\0", 44);
    qToLittleEndian(quint32(36 + dataBytes), head.data() + 4);
    qToLittleEndian(quint32(dataBytes), head.data() + 40);
    return file.write(head) == 44 && file.resize(44 + dataBytes);
}

} // namespace ovalis::testing
