#pragma once
// What a test reads back of a wave file's header, walking its chunks as any
// reader does, so a header with an extended format chunk is read as well.
#include <QByteArray>
#include <QFile>
#include <QString>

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
    const QByteArray bytes = file.readAll();
    sizes.fileSize = bytes.size();
    const auto u32 = [&](qsizetype at) {
        return qint64(quint8(bytes[at])) | qint64(quint8(bytes[at + 1])) << 8 |
               qint64(quint8(bytes[at + 2])) << 16 | qint64(quint8(bytes[at + 3])) << 24;
    };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return sizes;
    sizes.riffSaid = u32(4);
    sizes.riffThere = bytes.size() - 8;
    for (qsizetype at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
        if (bytes.mid(at, 4) == "data") {
            sizes.dataSaid = u32(at + 4);
            sizes.dataThere = bytes.size() - (at + 8);
            break;
        }
    }
    return sizes;
}

} // namespace ovalis::testing
