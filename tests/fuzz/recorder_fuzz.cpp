// The recorder's readers: the header of a wave file it is to record onto,
// the wave file its MP3 tool converts, and the mount table its drive list
// comes from. A wave file the writer
// refuses is left byte for byte as it was; one it extends keeps its header
// (but for the two sizes) and its samples, and reads back in its format with
// the new samples after the old. The mount table's entries, written again
// with their blanks escaped, read back the same. A conversion that fails
// leaves no MP3 and no part of one; one that succeeds gives an MP3 of the
// wave's channels and rate.
#include "fuzzing.h"

#include "platform/disk/mounttable.h"
#include "recorder/mp3conversion.h"
#include "recorder/wavefile.h"

#include <QFile>

#include <sndfile.h>

#include <vector>

namespace ovalis::fuzz {

namespace {

using recorder::WaveFormat;
using recorder::WaveInfo;

QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "the wave file is readable", path);
    return file.readAll();
}

// Writes a short tone (a second of capture at most) into `path` in `format`.
bool record(const QString& path, const WaveFormat& format, QString* error) {
    recorder::WaveWriter writer;
    if (!writer.open(path, format, error)) return false;
    std::vector<float> frames(2 * 2205);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(int(i % 200) - 100) / 100.0f;
    FUZZ_CHECK(writer.writeStereo(frames.data(), qint64(frames.size() / 2), 0.8f));
    FUZZ_CHECK(writer.close());
    return true;
}

void checkWave(const QByteArray& data) {
    const QString path = writeInput(QStringLiteral("input.wav"), data);
    const std::optional<WaveInfo> info = recorder::readWaveInfo(path);
    if (info) {
        FUZZ_CHECK(info->dataOffset >= 20 && info->dataBytes >= 0 &&
                   info->dataOffset + info->dataBytes <= data.size());
        FUZZ_CHECK(info->dataBytes % info->format.blockAlign() == 0);
    }
    // The file's own format when the recorder writes it, else its usual one.
    const bool ownFormat = info && recorder::qualityForFormat(info->format) != 0;
    const WaveFormat format = ownFormat ? info->format : WaveFormat{};
    QString error;
    if (!record(path, format, &error)) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a reason"));
        FUZZ_CHECK(contents(path) == data, QStringLiteral("a refused wave file was changed"));
        return;
    }
    const std::optional<WaveInfo> again = recorder::readWaveInfo(path);
    if (data.isEmpty()) {
        // An empty file is recorded onto as a new one.
        FUZZ_CHECK(again && again->format == format && again->dataBytes > 0);
        return;
    }
    FUZZ_CHECK(ownFormat && info->dataIsLast, QStringLiteral("extended a file that is not the recorder's"));
    const QByteArray after = contents(path);
    FUZZ_CHECK(again && again->format == info->format && again->dataOffset == info->dataOffset,
               QStringLiteral("an extended file reads back otherwise"));
    FUZZ_CHECK(again->dataBytes > info->dataBytes, QStringLiteral("the new samples are not counted"));
    // Header and old samples kept; the RIFF size and the data size changed.
    QByteArray kept = data.left(info->dataOffset + info->dataBytes);
    QByteArray now = after.left(kept.size());
    for (qint64 at : {qint64(4), info->dataOffset - 4}) {
        kept.replace(at, 4, "size");
        now.replace(at, 4, "size");
    }
    FUZZ_CHECK(now == kept, QStringLiteral("the header or the samples before were changed"));
}

std::optional<SF_INFO> soundInfo(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) return std::nullopt;
    sf_close(file);
    return info;
}

void checkConversion(const QByteArray& data) {
    const QString wave = writeInput(QStringLiteral("convert.wav"), data);
    const QString mp3 = testProgram().folder() + QStringLiteral("/converted.mp3");
    QFile::remove(mp3);
    std::string error;
    const bool done = recorder::convertToMp3(QFile::encodeName(wave).toStdString(),
                                             QFile::encodeName(mp3).toStdString(), error);
    FUZZ_CHECK(!QFile::exists(mp3 + QStringLiteral(".part")), QStringLiteral("a part of an MP3 was left"));
    if (!done) {
        FUZZ_CHECK(!QFile::exists(mp3) && !error.empty(), QStringLiteral("a failed conversion left an MP3"));
        return;
    }
    const std::optional<SF_INFO> in = soundInfo(wave);
    const std::optional<SF_INFO> out = soundInfo(mp3);
    FUZZ_CHECK(in && out, QStringLiteral("the MP3 made cannot be read"));
    FUZZ_CHECK(out->channels == in->channels && out->samplerate == in->samplerate,
               QStringLiteral("the MP3 has other channels or another rate"));
}

QByteArray escaped(const QString& field) {
    QByteArray out;
    for (const char c : field.toUtf8()) {
        if (c == '\\' || QByteArray(" \t\n\v\f\r").contains(c))
            out += '\\' + QByteArray::number(int(quint8(c)), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}

bool sameEntries(const QList<MountEntry>& a, const QList<MountEntry>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].device != b[i].device || a[i].mountPoint != b[i].mountPoint || a[i].type != b[i].type ||
            a[i].options != b[i].options)
            return false;
    return true;
}

void checkMountTable(const QByteArray& data) {
    const QList<MountEntry> entries = parseMountTable(data);
    QByteArray table;
    for (const MountEntry& e : entries)
        table += escaped(e.device) + ' ' + escaped(e.mountPoint) + ' ' + e.type.toUtf8() + ' ' +
                 e.options.toUtf8() + " 0 0\n";
    FUZZ_CHECK(sameEntries(parseMountTable(table), entries),
               QStringLiteral("the mount table reads back otherwise"));
}

} // namespace

void writeSeeds(Seeds& seeds) {
    const QString path = testProgram().folder() + QStringLiteral("/seed.wav");
    for (const int quality : {1, 2048}) {
        QFile::remove(path);
        QString error;
        if (!record(path, *recorder::formatForQuality(quality), &error))
            fail(__FILE__, __LINE__, "the seed is recorded", error);
        seeds.addFile(QStringLiteral("quality-%1.wav").arg(quality), path);
    }
    seeds.add(QStringLiteral("mounts"), "/dev/sda1 / ext4 rw,relatime 0 0\n"
                                        "tmpfs /run tmpfs rw,nosuid 0 0\n"
                                        "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n");
}

void fuzzOne(const QByteArray& data) {
    checkWave(data);
    checkConversion(data);
    checkMountTable(data);
}

} // namespace ovalis::fuzz
